// qelmerge on parts of two-variable efficiencies (Efficiency2D) of the built
// qelefficiency over samples of the built generator: slices merged from CSV
// and from ROOT parts give the single run's bytes, with flange, crystal and
// weighted blocks; parts of other cells or other variables are refused.
#include <gtest/gtest.h>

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
    ASSERT_NE(expected.find(",y_low,y_high\n"), std::string::npos);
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

}  // namespace
