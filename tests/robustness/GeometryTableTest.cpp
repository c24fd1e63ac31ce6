// interaction_geometry with an attenuation table that gives no real depth
// (coefficients that are negative or cross zero), a table that is not
// text or never ends (/dev/zero, /dev/urandom), or a FIFO nothing writes to:
// every run ends, prints its depth line, and fails with exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

const char* const kInvalidDepth = " mm : elle doit être positive et finie";

struct DepthCase {
  const char* name;
  std::string table;
  std::string depth;  // as the depth line prints it
};

std::ostream& operator<<(std::ostream& out, const DepthCase& c) {
  return out << c.name;
}

class TableWithoutRealDepth : public ::testing::TestWithParam<DepthCase> {};

testing_support::ProgramResult run_in(const TempDir& dir, const std::vector<std::string>& args) {
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  return testing_support::run_program(INTERACTION_GEOMETRY_PROGRAM, args, options);
}

// These once "converged" on a negative depth and exited 0.
TEST_P(TableWithoutRealDepth, FailsTheSolveInEveryMode) {
  const DepthCase& c = GetParam();
  TempDir dir;
  dir.write("CoherentGe.xcom", c.table);
  dir.write("hits.txt", "12 0 1 1\n");

  const auto built_in = run_in(dir, {});
  EXPECT_EQ(built_in.exit_status, 1);
  EXPECT_EQ(built_in.out.rfind("Interaction Depth :" + c.depth + "\n", 0), 0u) << built_in.out;
  EXPECT_NE(built_in.err.find("Profondeur d'interaction " + c.depth + kInvalidDepth),
            std::string::npos)
      << built_in.err;

  const auto quiet = run_in(dir, {"--quiet"});
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_NE(quiet.err.find(kInvalidDepth), std::string::npos) << quiet.err;

  const auto list = run_in(dir, {"--hits", "hits.txt", "-O", "out.csv"});
  EXPECT_EQ(list.exit_status, 1);
  const std::string csv = read_file(dir.path() / "out.csv");
  EXPECT_NE(csv.find("\n12,0,1,1,"), std::string::npos) << csv;
  EXPECT_EQ(csv.substr(csv.size() - 8), ",,,,,,0\n") << csv;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableWithoutRealDepth,
    ::testing::Values(DepthCase{"NegativeCoefficients", "0.5 -0.1\n2 -0.05\n", "-22.5437"},
                      DepthCase{"CoefficientsCrossingZero", "0.5 0.1\n1.2 -0.1\n", "-43.8349"}),
    [](const ::testing::TestParamInfo<DepthCase>& test) { return std::string(test.param.name); });

struct UnusableCase {
  const char* name;
  const char* target;  // what CoherentGe.xcom leads to
  std::string problem;
};

std::ostream& operator<<(std::ostream& out, const UnusableCase& c) {
  return out << c.name;
}

class UnusableTable : public ::testing::TestWithParam<UnusableCase> {};

// /dev/urandom as the table once hung with no output; /dev/zero grew without limit;
// a FIFO with no writer blocked.
TEST_P(UnusableTable, EndsWithAMessage) {
  const UnusableCase& c = GetParam();
  TempDir dir;
  const auto table = dir.path() / "CoherentGe.xcom";
  if (std::string(c.target) == "fifo") {
    ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);
  } else {
    if (!fs::exists(c.target)) GTEST_SKIP() << "no " << c.target;
    fs::create_symlink(c.target, table);
  }

  const auto built_in = run_in(dir, {});
  EXPECT_EQ(built_in.exit_status, 1);
  EXPECT_EQ(
      built_in.out.rfind(
          " CS file ./CoherentGe.xcom unusable: " + c.problem + "\nInteraction Depth :nan\n", 0),
      0u)
      << built_in.out.substr(0, 300);

  const auto named = run_in(dir, {"--table", "CoherentGe.xcom"});
  EXPECT_EQ(named.exit_status, 1);
  EXPECT_EQ(named.err,
            "interaction_geometry: CoherentGe.xcom: cannot read the attenuation table: " +
                c.problem + "\n");
  EXPECT_EQ(named.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableTable,
    ::testing::Values(
        UnusableCase{"Zero", "/dev/zero", "byte 1 is a NUL byte: the file is not text"},
        UnusableCase{"FifoWithoutWriter", "fifo",
                     "it is a FIFO or pipe that nothing writes to (or that ended before its first "
                     "byte)"}),
    [](const ::testing::TestParamInfo<UnusableCase>& test) {
      return std::string(test.param.name);
    });

// Random bytes hold a NUL within a few hundred bytes: where is not known, but
// the reading stops there.
TEST(UnusableTable, RandomBytesEndWithTheNulByteMessage) {
  if (!fs::exists("/dev/urandom")) GTEST_SKIP() << "no /dev/urandom";
  TempDir dir;
  fs::create_symlink("/dev/urandom", dir.path() / "CoherentGe.xcom");
  const auto built_in = run_in(dir, {});
  EXPECT_EQ(built_in.exit_status, 1);
  EXPECT_EQ(built_in.out.rfind(" CS file ./CoherentGe.xcom unusable: byte ", 0), 0u)
      << built_in.out.substr(0, 300);
  EXPECT_NE(built_in.out.find(" is a NUL byte: the file is not text\nInteraction Depth :nan\n"),
            std::string::npos);
}

// A text table that never ends (here: more lines than any table has) stops too.
TEST(UnusableTable, TooManyLinesEndWithAMessage) {
  TempDir dir;
  std::string lines;
  for (int i = 0; i < 1000001; ++i) lines += "# \n";
  dir.write("CoherentGe.xcom", "0.5 0.1\n2 0.05\n" + lines);
  const auto named = run_in(dir, {"--table", "CoherentGe.xcom"});
  EXPECT_EQ(named.exit_status, 1);
  EXPECT_EQ(named.err,
            "interaction_geometry: CoherentGe.xcom: cannot read the attenuation table: it has "
            "more than 1000000 lines: not an attenuation table\n");
}

}  // namespace
