// Runs the built interaction_geometry in a scratch folder, with and without its data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using geometry_testing::split_lines;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::TempDir;

// ResultValues pairs these with the last five lines by index, so their order is that of the
// printing. The trailing space belongs to the label, leaving just the value text after it.
const char* const kResultLabels[] = {
    "Solution en radians: ",   "Solution en degrés: ",    "Angle par rapport à X: ",
    "Angle par rapport à Y: ", "Angle par rapport à Z: ",
};

struct ProgramRun : ::testing::Test {
  TempDir dir;

  // Not done for every test, because one of them needs the folder without the file.
  void ProvideDataFile() {
    std::filesystem::copy_file(BUILT_DATA_FILE, dir.path() / "CoherentGe.xcom");
  }
  testing_support::ProgramResult Run(bool merge, const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.workdir = dir.path().string();
    // Merged, both streams share one text, which shows where the failure line falls among the
    // others.
    options.merge_stderr = merge;
    return run_program(INTERACTION_GEOMETRY_PROGRAM, args, options);
  }
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  // Searching back from position 0 tries that position alone, so this is a prefix test.
  return text.rfind(prefix, 0) == 0;
}

// Checks the five result lines at the end of `lines` and returns the value texts.
std::vector<std::string> ResultValues(const std::vector<std::string>& lines) {
  std::vector<std::string> values;
  if (lines.size() < 5) {
    // ASSERT macros need a void function, so the shortage is recorded here and the caller gets an
    // empty list.
    ADD_FAILURE() << "fewer than five lines";
    return values;
  }
  for (size_t i = 0; i < 5; ++i) {
    const std::string& line = lines[lines.size() - 5 + i];
    EXPECT_TRUE(StartsWith(line, kResultLabels[i])) << line;
    values.push_back(line.substr(std::string(kResultLabels[i]).size()));
  }
  EXPECT_EQ(values[4], values[1]) << "the Z angle repeats the angle in degrees";
  return values;
}

// The trace between `first` and `end`: groups of six lines, a vector line before each value.
void ExpectTrace(const std::vector<std::string>& lines, size_t first, size_t end) {
  // One iteration prints three pairs. A multiple of 6 is also even, so lines[i + 1] stays below
  // end.
  ASSERT_EQ((end - first) % 6, 0u);
  for (size_t i = first; i < end; i += 2) {
    EXPECT_TRUE(StartsWith(lines[i], "Vector coordinates: (")) << "line " << i;
    EXPECT_FALSE(StartsWith(lines[i + 1], "Vector")) << "line " << i + 1;
  }
}

TEST_F(ProgramRun, WithDataFilePrintsDepthTraceAndResultsAndSucceeds) {
  ProvideDataFile();
  const auto run = Run(true);
  EXPECT_EQ(run.exit_status, 0);
  const auto lines = split_lines(run.out);
  ASSERT_GE(lines.size(), 1u + 6 + 5);
  EXPECT_EQ(lines[0], "Interaction Depth :32.8032");  // 1 MeV in the bundled table
  ExpectTrace(lines, 1, lines.size() - 5);
  const auto values = ResultValues(lines);
  ASSERT_EQ(values.size(), 5u);
  // 1.5708 is a quarter turn, so the direction is at right angles to z; the angles to x and y here
  // differ by 90 degrees, 102.288 against 12.2879, to the digits printed.
  EXPECT_EQ(values[0], "1.5708");
  EXPECT_EQ(values[1], "90");
  EXPECT_EQ(values[2], "102.288");
  EXPECT_EQ(values[3], "12.2879");

  const auto separate = Run(false);
  EXPECT_EQ(separate.err, "");
  EXPECT_EQ(separate.out, run.out);
}

TEST_F(ProgramRun, WithoutDataFileReportsItRunsOutTheIterationsAndFails) {
  const auto run = Run(true);
  EXPECT_EQ(run.exit_status, 1);
  const auto lines = split_lines(run.out);
  const std::string failure = "Newton-Raphson n'a pas convergé après 100 itérations.";
  // Two opening lines, 100 iterations of 6, the failure and five results make 608. With standard
  // error kept apart, 607 remain.
  ASSERT_EQ(lines.size(), 2u + 600 + 1 + 5);
  EXPECT_EQ(lines[0], " No CS file found ./CoherentGe.xcom");
  EXPECT_EQ(lines[1], "Interaction Depth :nan");
  ExpectTrace(lines, 2, 602);
  EXPECT_EQ(lines[602], failure);
  for (auto value : ResultValues(lines)) {
    // Looked for inside the text, so that a printed sign, as in -nan, is accepted.
    EXPECT_NE(value.find("nan"), std::string::npos) << value;
  }

  const auto separate = Run(false);
  EXPECT_EQ(separate.exit_status, 1);
  EXPECT_EQ(separate.err, failure + "\n");
  EXPECT_EQ(separate.out.find("Newton"), std::string::npos);
  EXPECT_EQ(split_lines(separate.out).size(), 607u);
}

TEST_F(ProgramRun, OptionsNamingTheBuiltInHitPrintItsBytesAndHelpStopsAtOnce) {
  ProvideDataFile();
  const auto plain = Run(true);
  // These values spell out the defaults, so the output must equal that of a run without arguments.
  const auto named = Run(true, {"--flange", "12", "--crystal", "0", "--segment", "1", "--energy",
                                "1", "--table", "./CoherentGe.xcom", "--source-z", "-39"});
  EXPECT_EQ(named.out, plain.out);
  EXPECT_EQ(named.exit_status, plain.exit_status);

  // What follows --help must not be reported as an error or change the status.
  const auto help = Run(false, {"--help", "-x", "input.txt"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Usage: interaction_geometry"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

}  // namespace
