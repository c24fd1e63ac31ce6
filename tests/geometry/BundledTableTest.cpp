// Runs with options and without --table read ./CoherentGe.xcom, else the
// bundled table beside the program or in the prefix it is installed under;
// --help says which. The run without options keeps reading ./CoherentGe.xcom only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::TempDir;

ProgramResult RunIn(const fs::path& folder, const std::vector<std::string>& args,
                    const std::string& program = INTERACTION_GEOMETRY_PROGRAM) {
  RunOptions options;
  options.workdir = folder.string();
  return run_program(program, args, options);
}

// A table of other coefficients than the bundled one: another depth, other angles.
const char* const kOtherTable = "0.1 1\n10 1\n";

TEST(BundledTable, ReadWhenTheWorkingFolderHasNoTable) {
  TempDir with_bundled, empty, other;
  fs::copy_file(BUNDLED_DATA_FILE, with_bundled.path() / "CoherentGe.xcom");
  other.write("CoherentGe.xcom", kOtherTable);
  const std::vector<std::string> hit = {"--flange", "3", "--energy", "0.662", "--quiet"};

  const ProgramResult expected = RunIn(with_bundled.path(), hit);
  ASSERT_EQ(expected.exit_status, 0) << expected.err;
  const ProgramResult found = RunIn(empty.path(), hit);
  EXPECT_EQ(found.exit_status, 0) << found.err;
  EXPECT_EQ(found.out, expected.out);
  EXPECT_EQ(found.err, "");
  // The working folder's table comes first.
  const ProgramResult own = RunIn(other.path(), hit);
  EXPECT_EQ(own.exit_status, 0) << own.err;
  EXPECT_NE(own.out, expected.out);

  // A list is solved the same way.
  empty.write("hits.txt", "3 0 1 0.662\n");
  with_bundled.write("hits.txt", "3 0 1 0.662\n");
  EXPECT_EQ(RunIn(empty.path(), {"--hits", "hits.txt"}).out,
            RunIn(with_bundled.path(), {"--hits", "hits.txt"}).out);

  // Without options: the missing-file line and NaN results, as ever.
  const ProgramResult built_in = RunIn(empty.path(), {});
  EXPECT_EQ(built_in.exit_status, 1);
  EXPECT_EQ(built_in.out.rfind(" No CS file found ./CoherentGe.xcom\nInteraction Depth :nan\n", 0),
            0u)
      << built_in.out.substr(0, 200);
}

TEST(BundledTable, HelpNamesTheTableARunReads) {
  TempDir empty, own;
  own.write("CoherentGe.xcom", kOtherTable);
  const ProgramResult bundled = RunIn(empty.path(), {"--help"});
  EXPECT_EQ(bundled.exit_status, 0);
  const std::string beside = fs::canonical(BUILT_DATA_FILE).string();
  EXPECT_NE(bundled.out.find("here that reads " + beside), std::string::npos) << bundled.out;
  const ProgramResult local = RunIn(own.path(), {"--help"});
  EXPECT_NE(local.out.find("here that reads ./CoherentGe.xcom"), std::string::npos) << local.out;
}

// The installed layout: PREFIX/bin/interaction_geometry, PREFIX/share/exogam/CoherentGe.xcom.
TEST(BundledTable, InstalledProgramReadsTheTableOfItsPrefix) {
  TempDir prefix, work, reference;
  fs::create_directories(prefix.path() / "bin");
  const fs::path program = prefix.path() / "bin" / "interaction_geometry";
  fs::copy_file(INTERACTION_GEOMETRY_PROGRAM, program);
  const std::vector<std::string> hit = {"--energy", "1.332", "--quiet"};

  // Neither table: a message naming both places, exit 1.
  const ProgramResult none = RunIn(work.path(), hit, program.string());
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.out, "");
  const fs::path installed = prefix.path() / "share" / "exogam" / "CoherentGe.xcom";
  EXPECT_EQ(none.err,
            "interaction_geometry: ./CoherentGe.xcom: no attenuation table in the "
            "working folder, nor a bundled one (" +
                installed.string() + ", " + (prefix.path() / "bin").string() +
                "/CoherentGe.xcom); give --table FILE\n");

  fs::create_directories(installed.parent_path());
  fs::copy_file(BUNDLED_DATA_FILE, installed);
  fs::copy_file(BUNDLED_DATA_FILE, reference.path() / "CoherentGe.xcom");
  const ProgramResult found = RunIn(work.path(), hit, program.string());
  EXPECT_EQ(found.exit_status, 0) << found.err;
  EXPECT_EQ(found.out, RunIn(reference.path(), hit).out);
  EXPECT_NE(RunIn(work.path(), {"--help"}, program.string()).out.find(installed.string()),
            std::string::npos);
}

}  // namespace
