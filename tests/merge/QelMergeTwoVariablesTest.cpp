// qelmerge on parts of two-variable efficiencies (Efficiency2D) of the built
// qelefficiency over samples of the built generator: slices merged from CSV
// and from ROOT parts give the single run's bytes, with flange, crystal and
// weighted blocks; parts of other cells or other variables are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

class QelMergeTwoVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run(GENERATE_SAMPLE_PATH,
                  {"-n", "6000", "-s", "11", "--crystals", "--weight", "-o", "run.root"})
                  .exit_status,
              0);
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 8 Distance 147\n");
  }
  testing_support::ProgramResult run(const char* program, const std::vector<std::string>& args) {
    RunOptions options;
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }
  // qelefficiency over run.root with the definitions `eff`, and more options.
  void count(const std::string& eff, std::vector<std::string> more) {
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", eff, "-I", "run.root"};
    args.insert(args.end(), more.begin(), more.end());
    const auto result = run(QELEFFICIENCY_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
  TempDir dir_;
};

TEST_F(QelMergeTwoVariables, SlicesMergeIntoTheSingleRunsBytes) {
  struct Case {
    const char* name;
    const char* definitions;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"Plain", "Efficiency2D Map Energy 6 0 1500 Theta 4 0 3.2 FullEnergy\n", {}},
      {"CrystalsAndOneVariable",
       "Efficiency E Energy 5 0 1500 FullEnergy\n"
       "Efficiency2D Map \"Energy / 1000\" 3 0 1.5 Phi 4 -3.2 3.2 FullEnergy "
       "select=\"Theta < 2\" interval=jeffreys\n",
       {"--crystal", "Crystal"}},
      {"Weighted", "Efficiency2D Map Energy 6 0 1500 Theta 4 0 3.2 FullEnergy weight=Weight\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("eff.txt", c.definitions);
    std::vector<std::string> whole = {"-O", "whole.csv", "--root-output", "whole.root"};
    whole.insert(whole.end(), c.options.begin(), c.options.end());
    count("eff.txt", whole);
    const std::string expected = read_file(dir_.path() / "whole.csv");
    ASSERT_NE(expected.find(",y_low,y_high,x_mean,x_mean_passed\n"), std::string::npos);
    // Cells with entries carry means, which the parts' exact sums must merge into.
    ASSERT_NE(expected.find(",y_low,y_high,x_mean,x_mean_passed\n"), std::string::npos);
    // Some cells have means (a row not ending in two empty fields), which the
    // parts' exact sums must merge into.
    std::istringstream lines(expected);
    std::string line;
    int with_means = 0;
    while (std::getline(lines, line)) with_means += line.back() != ',' ? 1 : 0;
    ASSERT_GT(with_means, 1) << expected;
    for (const auto& [first, limit] : std::vector<std::pair<const char*, const char*>>{
             {"0", "2500"}, {"2500", "1000"}, {"3500", "0"}}) {
      const std::string part = std::string("part") + first;
      std::vector<std::string> slice = {"-F",          first,           "-L",          limit, "-O",
                                        part + ".csv", "--root-output", part + ".root"};
      slice.insert(slice.end(), c.options.begin(), c.options.end());
      count("eff.txt", slice);
    }
    for (const auto& [merged, parts] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"from-csv.csv", {"part3500.csv", "part0.csv", "part2500.csv"}},
             {"from-root.csv", {"part0.root", "part2500.root", "part3500.root"}}}) {
      SCOPED_TRACE(merged);
      std::vector<std::string> args = {"-O", merged};
      args.insert(args.end(), parts.begin(), parts.end());
      const auto result = run(QELMERGE_PATH, args);
      ASSERT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(read_file(dir_.path() / merged), expected);
    }
  }
}

TEST_F(QelMergeTwoVariables, PartsOfOtherCellsOrVariablesAreRefused) {
  struct Case {
    const char* name;
    const char* other;   // the second part's definitions
    const char* format;  // of both parts: "csv" or "root"
    const char* message;
  };
  const Case cases[] = {
      {"OtherYBins", "Efficiency2D Map Energy 6 0 1500 Theta 5 0 3.2 FullEnergy\n", "csv",
       "qelmerge: b.csv:10: bin [-inf, 0) × [0, 0.64) of efficiency 'Map', flange all where "
       "a.csv:10 "
       "has bin [-inf, 0) × [0, 0.8): the files have other bins\n"},
      {"OtherYRange", "Efficiency2D Map Energy 6 0 1500 Theta 4 0 3.6 FullEnergy\n", "root",
       "qelmerge: b.root: histogram 'Map_total': bin [-inf, 0) × [0, 0.9) of efficiency 'Map', "
       "flange all where a.root: histogram 'Map_total' has bin [-inf, 0) × [0, 0.8): the files "
       "have other bins\n"},
      {"OneVariable", "Efficiency Map Energy 6 0 1500 FullEnergy\n", "csv",
       "qelmerge: b.csv:2: bin [-inf, 0) of efficiency 'Map', flange all where a.csv:2 has bin "
       "[-inf, 0) × [-inf, 0): the files have other bins\n"},
      {"OtherYVariable", "Efficiency2D Map Energy 6 0 1500 Phi 4 0 3.2 FullEnergy\n", "root",
       "qelmerge: b.root: efficiency 'Map' has the y branch 'Phi' where a.root has 'Theta': the "
       "files come from other efficiency definitions\n"},
  };
  dir_.write("a.txt", "Efficiency2D Map Energy 6 0 1500 Theta 4 0 3.2 FullEnergy\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("b.txt", c.other);
    const std::string a = std::string("a.") + c.format, b = std::string("b.") + c.format;
    count("a.txt", {"-O", a});
    count("b.txt", {"-O", b});
    const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", a, b});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
  }
}

TEST(QelMergeTwoVariablesCsv, PartsWhoseCellsDoNotFormAGridAreRefused) {
  // A 2 × 2 grid of cells, with the under- and overflows: 4 rows of 4 cells.
  std::string rows[16];
  const char* y[] = {"-inf,0", "0,1.6", "1.6,3.2", "3.2,inf"};
  const char* x[] = {"-inf,0", "0,750", "750,1500", "1500,inf"};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      rows[4 * j + i] = std::string("Map,all,") + x[i] + ",0,0,,,," + y[j];
  struct Case {
    const char* name;
    int row;               // from 0
    const char* replaced;  // the row's new text
    const char* message;
  };
  const Case cases[] = {
      {"YRowSkipped", 4, "Map,all,-inf,0,0,0,,,,1.6,3.2",
       "part.csv:6: cell [-inf, 0) × [1.6, 3.2) of efficiency 'Map', flange all does not follow "
       "the previous row's cell [1500, inf) × [-inf, 0) (cells run over x, then on to y's next "
       "bin)"},
      {"OtherXEdges", 6, "Map,all,0,700,0,0,,,,0,1.6",
       "part.csv:8: cell [0, 700) × [0, 1.6) of efficiency 'Map', flange all has other x edges "
       "than the cell below it, [750, 1500) × [-inf, 0)"},
      {"OneVariableRow", 5, "Map,all,0,750,0,0,,,,,",
       "part.csv:7: efficiency 'Map', flange all mixes cells of two variables with bins of one"},
      {"YChangesInsideARow", 5, "Map,all,0,750,0,0,,,,0,1.5",
       "part.csv:7: cell [0, 750) × [0, 1.5) of efficiency 'Map', flange all does not follow the "
       "previous row's cell [-inf, 0) × [0, 1.6) (cells run over x, then on to y's next bin)"},
      {"StartsAboveYsUnderflow", 0, "Map,all,-inf,0,0,0,,,,0,1.6",
       "part.csv:2: efficiency 'Map', flange all starts with cell [-inf, 0) × [0, 1.6); each "
       "two-variable efficiency and flange starts with y's underflow, from -inf"},
      {"YEdgesReversed", 5, "Map,all,0,750,0,0,,,,1.6,0",
       "part.csv:7: y_low 1.6 is not below y_high 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string text =
        "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,y_low,y_high,"
        "x_mean,x_mean_passed\n";
    for (int r = 0; r < 16; ++r) text += (r == c.row ? std::string(c.replaced) : rows[r]) + ",,\n";
    dir.write("part.csv", text);
    RunOptions options;
    options.workdir = dir.path().string();
    const auto result =
        testing_support::run_program(QELMERGE_PATH, {"-O", "merged.csv", "part.csv"}, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
  }
  // Cut after a whole row of cells, below y's overflow: the file is truncated.
  {
    TempDir cut;
    std::string text =
        "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,y_low,y_high,"
        "x_mean,x_mean_passed\n";
    for (int r = 0; r < 12; ++r) text += rows[r] + ",,\n";
    cut.write("part.csv", text);
    RunOptions options;
    options.workdir = cut.path().string();
    const auto result =
        testing_support::run_program(QELMERGE_PATH, {"-O", "merged.csv", "part.csv"}, options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("truncated"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(cut.path() / "merged.csv"));
  }
  // The grid itself merges.
  TempDir dir;
  std::string text =
      "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,y_low,y_high,"
      "x_mean,x_mean_passed\n";
  for (const auto& r : rows) text += r + ",,\n";
  dir.write("part.csv", text);
  RunOptions options;
  options.workdir = dir.path().string();
  EXPECT_EQ(testing_support::run_program(QELMERGE_PATH, {"-O", "merged.csv", "part.csv"}, options)
                .exit_status,
            0);
  EXPECT_EQ(read_file(dir.path() / "merged.csv"), text);
}

}  // namespace
