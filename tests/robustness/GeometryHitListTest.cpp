// interaction_geometry --hits with a list that is no hit list (a device that
// never ends, a binary file, one huge line, a FIFO without a writer): it stops
// at the first bad byte or line with a short message, exit 1. And an -O that is
// one of the files the run reads is refused before anything is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using robustness::BadFile;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

const std::string kNotAList = "; check that this is the hit list";

struct NoListCase {
  const char* name;
  std::string device;  // a device the list leads to, or "" for `kind`, or "fifo"
  BadFile kind;
  std::string message;  // the whole message, or its start when `device` is random
};

std::ostream& operator<<(std::ostream& out, const NoListCase& c) {
  return out << c.name;
}

class HitListThatIsNoList : public ::testing::TestWithParam<NoListCase> {};

// Read whole before the first line was looked at, these grew until memory ran
// out (or, a FIFO, waited for ever); a huge word was quoted whole.
TEST_P(HitListThatIsNoList, StopsAtTheFirstBadByteWithAShortMessage) {
  const NoListCase& c = GetParam();
  TempDir dir;
  const fs::path list = dir.path() / "hits.txt";
  if (c.device == "fifo") {
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  } else if (!c.device.empty()) {
    if (!fs::exists(c.device)) GTEST_SKIP() << "no " << c.device;
    fs::create_symlink(c.device, list);
  } else {
    robustness::make_bad_file(dir, "hits.txt", c.kind, "12 0 1 ");
  }
  dir.write("out.csv", "earlier results\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result =
      run_program(INTERACTION_GEOMETRY_PROGRAM,
                  {"--hits", "hits.txt", "--table", BUILT_DATA_FILE, "-O", "out.csv"}, options);
  EXPECT_EQ(result.exit_status, 1);
  const std::string start = "interaction_geometry: hits.txt:" + c.message;
  EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err.substr(0, 300);
  if (c.device != "/dev/urandom") {
    EXPECT_EQ(result.err, start + "\n");
  }
  EXPECT_LT(result.err.size(), 300u);
  robustness::expect_error_form(result.err, "interaction_geometry");
  EXPECT_EQ(read_file(dir.path() / "out.csv"), "earlier results\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, HitListThatIsNoList,
    ::testing::Values(
        NoListCase{"Zero", "/dev/zero", BadFile::kEmpty,
                   "1: byte 1 is a NUL byte: the file is not text" + kNotAList},
        // Where the first NUL byte or bad line comes is not known.
        NoListCase{"Random", "/dev/urandom", BadFile::kEmpty, ""},
        NoListCase{"Binary", "", BadFile::kBinary,
                   "1: byte 1 is a NUL byte: the file is not text" + kNotAList},
        NoListCase{"OneHugeLine", "", BadFile::kHugeLine,
                   "1: line is longer than 65536 bytes" + kNotAList},
        NoListCase{"FifoWithoutWriter", "fifo", BadFile::kEmpty,
                   " cannot read the hit list: it is a FIFO or pipe that nothing writes to (or "
                   "that ended before its first byte); start its writer first, or give a "
                   "regular file"}),
    [](const ::testing::TestParamInfo<NoListCase>& test) { return std::string(test.param.name); });

// --- An -O that is a file the run reads ---

struct SameFileCase {
  const char* name;
  std::string command;  // run by the shell in the folder, $0 the program
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const SameFileCase& c) {
  return out << c.name;
}

class GeometryOutputMustDiffer : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(GeometryOutputMustDiffer, RefusedBeforeAnythingIsReadOrWritten) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  const std::string list = "12 0 1 1\n3 2 4 0.5\n";
  const std::string table = read_file(BUILT_DATA_FILE);
  dir.write("victim.txt", list);
  dir.write("victim.xcom", table);
  fs::create_hard_link(dir.path() / "victim.txt", dir.path() / "hard.txt");
  fs::create_symlink("victim.txt", dir.path() / "soft.txt");
  const std::string listing = robustness::folder_listing(dir.path());

  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(
      "/bin/sh", {"-c", "exec \"$0\" " + c.command, INTERACTION_GEOMETRY_PROGRAM}, options);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "interaction_geometry: " + c.message +
                            ": the results would replace it; name another results file\n");
  robustness::expect_error_form(result.err, "interaction_geometry");
  EXPECT_EQ(read_file(dir.path() / "victim.txt"), list);
  EXPECT_EQ(read_file(dir.path() / "victim.xcom"), table);
  EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryOutputMustDiffer,
    ::testing::Values(
        SameFileCase{"OutputIsTheList", "--hits victim.txt -O victim.txt",
                     "victim.txt: -O names the same file as --hits 'victim.txt'"},
        SameFileCase{"OutputIsTheListThroughDot", "--hits victim.txt -O ./victim.txt",
                     "./victim.txt: -O names the same file as --hits 'victim.txt'"},
        SameFileCase{"OutputIsAHardLinkOfTheList", "--hits victim.txt -O hard.txt",
                     "hard.txt: -O names the same file as --hits 'victim.txt'"},
        SameFileCase{"OutputIsASymbolicLinkToTheList", "--hits victim.txt -O soft.txt",
                     "soft.txt: -O names the same file as --hits 'victim.txt'"},
        SameFileCase{"OutputIsWhatStandardInputReads", "--hits - -O hard.txt < victim.txt",
                     "hard.txt: -O names the same file as --hits - (standard input)"},
        SameFileCase{"OutputIsTheTable", "--hits victim.txt --table victim.xcom -O ./victim.xcom",
                     "./victim.xcom: -O names the same file as --table 'victim.xcom'"}),
    [](const ::testing::TestParamInfo<SameFileCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
