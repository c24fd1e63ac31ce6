// interaction_geometry with a bad ./CoherentGe.xcom: it neither hangs nor
// crashes, prints every line, and ends with 1 (solve failed) when the table is
// unusable, 0 when its usable lines still make a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using robustness::BadFile;
using testing_support::read_file;
using testing_support::TempDir;

const char* const kDataFile = "CoherentGe.xcom";
const char* const kNoConvergence = "Newton-Raphson n'a pas convergé après 100 itérations.\n";
const char* const kLastLabel = "Angle par rapport à Z: ";

// Number and infinity texts that formatted input does not take as numbers.
const char* const kNanAndInfinity =
    "nan nan\nNaN 1\n1 nan\ninf inf\n-inf 2\nINFINITY -INFINITY\n1e400 1\n2 -1e400\n";

testing_support::ProgramResult run_in(const TempDir& dir, bool unprivileged = false) {
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  options.unprivileged = unprivileged;
  return testing_support::run_program(INTERACTION_GEOMETRY_PROGRAM, {}, options);
}

const std::string kCannotOpen = std::string(" No CS file found ./") + kDataFile + "\n";

// What the model says first of a table it cannot use: that it cannot open it,
// or why it reads nothing of it.
std::string first_line(BadFile kind) {
  switch (kind) {
    case BadFile::kUnreadable:
      return kCannotOpen;
    case BadFile::kBinary:
      return std::string(" CS file ./") + kDataFile +
             " unusable: byte 1 is a NUL byte: the file is not text\n";
    case BadFile::kFolder:
      return std::string(" CS file ./") + kDataFile + " unusable: Is a directory\n";
    default:
      return "";
  }
}

// Every line printed: the depth line first (after the line saying why the file
// cannot be used, when it says so) and the five result lines last.
void expect_all_lines(const testing_support::ProgramResult& result,
                      const std::string& before = "") {
  EXPECT_EQ(result.signal, 0);
  const std::string first = before + "Interaction Depth :";
  EXPECT_EQ(result.out.rfind(first, 0), 0u) << result.out.substr(0, 200);
  const auto last = result.out.rfind(kLastLabel);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(result.out.find('\n', last), result.out.size() - 1) << "the Z angle is the last line";
}

class GeometryBadDataFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(GeometryBadDataFile, PrintsEveryLineAndReportsTheFailedSolve) {
  TempDir dir;
  robustness::make_bad_file(dir, kDataFile, GetParam(), "1 2\n");
  // Root reads any file: the unreadable case runs as the user nobody.
  const bool unprivileged = GetParam() == BadFile::kUnreadable && robustness::running_as_root();
  if (unprivileged && !robustness::runnable_by_every_user(INTERACTION_GEOMETRY_PROGRAM))
    GTEST_SKIP() << "root reads any file, and the build folder is closed to other users";
  if (unprivileged) robustness::open_to_every_user(dir);
  const auto result = run_in(dir, unprivileged);
  expect_all_lines(result, first_line(GetParam()));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, kNoConvergence);
}

std::string case_name(const ::testing::TestParamInfo<BadFile>& test) {
  static const char* const kNames[] = {"Missing", "Unreadable", "Folder",
                                       "Empty",   "Binary",     "HugeLine"};
  return kNames[static_cast<int>(test.param)];
}

INSTANTIATE_TEST_SUITE_P(Files, GeometryBadDataFile,
                         ::testing::Values(BadFile::kEmpty, BadFile::kBinary, BadFile::kFolder,
                                           BadFile::kUnreadable, BadFile::kHugeLine),
                         case_name);

TEST(GeometryNanAndInfinity, TextsAloneMakeNoTableAndTheSolveFails) {
  TempDir dir;
  dir.write(kDataFile, kNanAndInfinity);
  const auto result = run_in(dir);
  expect_all_lines(result);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, kNoConvergence);
}

TEST(GeometryNanAndInfinity, TextsAmongTheTableChangeNothing) {
  TempDir clean;
  std::filesystem::copy_file(BUILT_DATA_FILE, clean.path() / kDataFile);
  const auto expected = run_in(clean);
  ASSERT_EQ(expected.exit_status, 0);

  TempDir mixed;
  const std::string table = read_file(BUILT_DATA_FILE);
  const auto middle = table.find('\n', table.size() / 2) + 1;
  mixed.write(kDataFile, kNanAndInfinity + table.substr(0, middle) + kNanAndInfinity +
                             table.substr(middle) + kNanAndInfinity);
  const auto result = run_in(mixed);
  expect_all_lines(result);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, expected.out);
}

}  // namespace
