// The interval chosen for a run (--interval, --level) or a definition
// (interval=, level=): the rows that carry it, the results that stay as they
// were without it, and qelmerge, which recomputes it and refuses parts of others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CsvText.h"
#include "FolderTest.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::TempDir;

// The columns of a default run up to the errors. The tests splice ",interval" between this and
// kMeans, because the means stay the last two columns whatever comes before them.
const std::string kHeader =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high";
const std::string kMeans = ",x_mean,x_mean_passed";

// Only text ended by a newline counts as a line, so a last piece without one is dropped. Empty
// text gives no lines, and a following at(0) then throws and fails the test.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Every test starts with the settings and both trees in its own folder, runs the built programs
// there and compares the files they leave. run(), file() and dir_ come from the base class.
class QelIntervals : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    testing_support::write_varied_settings(dir_);
    testing_support::write_tree(dir_, "run1.root", testing_support::varied_tree(40, 0));
    testing_support::write_tree(dir_, "run2.root", testing_support::varied_tree(35, 40));
  }

  // qelefficiency over both files into `output` with `extra` options.
  void efficiency(const std::string& output, std::vector<std::string> extra,
                  const std::string& eff = "eff.txt") const {
    std::vector<std::string> args = {"-D",   "exogam.txt", "-E",        eff,  "-O",
                                     output, "-I",         "run1.root", "-I", "run2.root"};
    // The extra options go last, behind a complete command line, so a test passes only what it
    // varies, such as an interval or a slice with -F and -L.
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = run(QELEFFICIENCY_PATH, args);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on and then fails
    // at the file it expected.
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
};

TEST_F(QelIntervals, TheDefaultsGiveNineColumnsAndTheResultsOfARunWithoutOptions) {
  efficiency("plain.csv", {});
  // The level is written with all its digits because the CSV has to match the default run byte for
  // byte: it is the probability within one standard deviation of a normal distribution.
  efficiency("named.csv", {"--interval", "clopper-pearson", "--level", "0.6826894921370859"});
  efficiency("plain.root", {});
  efficiency("named.root", {"--interval", "clopper-pearson"});
  EXPECT_EQ(lines_of(file("plain.csv")).at(0), kHeader + kMeans);
  EXPECT_EQ(file("named.csv"), file("plain.csv"));
  // The .root files are compared by length only, where the CSV files must be equal in every byte.
  EXPECT_EQ(file("named.root").size(), file("plain.root").size());
  // This searches the raw bytes of the file, so it finds the title only while that is stored
  // uncompressed.
  EXPECT_NE(file("plain.root").find("68.27 % Clopper-Pearson intervals"), std::string::npos);
}

TEST_F(QelIntervals, EachRowCarriesItsIntervalAndItsErrorsAreThatIntervals) {
  // Wilson's interval from its formula here, against the rows' errors.
  efficiency("wilson.csv", {"--interval", "wilson", "--level", "0.95"});
  const auto lines = lines_of(file("wilson.csv"));
  ASSERT_EQ(lines.at(0), kHeader + ",interval" + kMeans);
  // The normal quantile for a two-sided 95 %: it belongs to the --level given above, and the two
  // have to change together.
  const double z = 1.959963984540054;
  int checked = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = testing_support::csv_fields(lines[i]);
    // Nine columns, the interval and the two means make 12, which puts the interval at index 9.
    ASSERT_EQ(f.size(), 12u) << lines[i];
    EXPECT_EQ(f[9], "wilson 0.95");
    const double n = std::stod(f[4]), k = std::stod(f[5]);
    // An empty bin has no k / n to measure errors from, and its error fields hold no numbers for
    // std::stod.
    if (n == 0) continue;
    // For n = 10 and k = 5 the center is 6.9207 / 13.8415 = 0.5 and the half width 0.1416 *
    // sqrt(2.5 + 0.9604) = 0.2634, so the interval runs from 0.2366 to 0.7634 and both errors are
    // 0.2634.
    const double center = (k + z * z / 2) / (n + z * z);
    const double half = z / (n + z * z) * std::sqrt(k * (n - k) / n + z * z / 4);
    // At k = 0 and k = n the formula gives exactly 0 and 1 on paper. Setting them here keeps
    // rounding residue out of the expected value.
    const double lower = k == 0 ? 0 : center - half, upper = k == n ? 1 : center + half;
    // The error columns hold distances from k / n, not the ends of the interval, so both sides are
    // compared as differences.
    EXPECT_NEAR(std::stod(f[7]), k / n - lower, 1e-12) << lines[i];
    EXPECT_NEAR(std::stod(f[8]), upper - k / n, 1e-12) << lines[i];
    ++checked;
  }
  // Without this the test would also pass if nearly all rows were empty and skipped.
  EXPECT_GT(checked, 20);
}

// Interval and level are overridden separately: Eff sets only the interval and keeps the run's
// 0.9, Angle sets only the level and keeps the run's mid-p, and Both sets the two and takes
// nothing from the options.
TEST_F(QelIntervals, DefinitionKeywordsOverrideTheRunsOptions) {
  dir_.write("keywords.txt",
             "Efficiency Eff Energy 7 0 70 FullEnergy interval=jeffreys\n"
             "Efficiency Angle Theta 4 0 3.2 FullEnergy level=0.99\n"
             "Efficiency Both Theta 4 0 3.2 FullEnergy interval=beta:2:3-shortest level=0.6\n");
  efficiency("keywords.csv", {"--interval", "mid-p", "--level", "0.9"}, "keywords.txt");
  std::map<std::string, std::string> interval_of;
  // The header line goes through the loop too. It lands under the key "name", which no later check
  // reads.
  for (const auto& line : lines_of(file("keywords.csv"))) {
    const auto f = testing_support::csv_fields(line);
    const std::string& interval = f.at(f.size() - 3);  // before the two means
    // emplace keeps the first value stored for a name, so `at` points to the interval of that
    // efficiency's first row and each later row is compared with it.
    const auto [at, added] = interval_of.emplace(f[0], interval);
    EXPECT_EQ(at->second, interval) << "one interval per efficiency: " << line;
  }
  // operator[] gives an empty string for a name that never appeared, so an absent efficiency fails
  // the comparison.
  EXPECT_EQ(interval_of["Eff"], "jeffreys 0.9");
  EXPECT_EQ(interval_of["Angle"], "mid-p 0.99");
  EXPECT_EQ(interval_of["Both"], "beta:2:3-shortest 0.6");
}

// Each choice is run once over everything and again in three slices. The merge gets no interval
// options, so it has to take the interval from the parts and compute the errors from the summed
// counts.
TEST_F(QelIntervals, MergedSlicesOfAChoiceEqualOneRunCsvAndRoot) {
  const std::vector<std::vector<std::string>> choices = {
      {"--interval", "feldman-cousins", "--level", "0.9"},
      {"--interval", "beta:0.5:4", "--level", "0.99"},
      {"--interval", "agresti-coull"},
      // With crystal blocks the interval column comes after the crystal column.
      {"--crystal", "Flange % 4", "--interval", "uniform-shortest", "--level", "0.9"},
      {"--level", "0.95"}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.back());
    efficiency("whole.csv", choice);
    // Parts of both formats are merged into a CSV and held against the same whole.csv, so counts
    // read back from histograms must give the same text as counts read from rows.
    for (const char* ext : {".csv", ".root"}) {
      for (int slice = 0; slice < 3; ++slice) {
        auto args = choice;
        // The slices start at entries 0, 30 and 60 and take up to 30 each. They must not overlap
        // and must together cover both trees, or the sums would differ from the whole run.
        args.insert(args.end(), {"-F", std::to_string(slice * 30), "-L", "30"});
        efficiency("part" + std::to_string(slice) + ext, args);
      }
      const std::string p = std::string("part");
      const auto merged =
          run(QELMERGE_PATH, {"-O", "merged.csv", p + "0" + ext, p + "1" + ext, p + "2" + ext});
      ASSERT_EQ(merged.exit_status, 0) << merged.err;
      EXPECT_EQ(file("merged.csv"), file("whole.csv")) << ext;
    }
  }
}

TEST_F(QelIntervals, MergeRefusesPartsOfOtherIntervalsNamingBoth) {
  efficiency("a.csv", {"--interval", "jeffreys", "--level", "0.9", "-F", "0", "-L", "40"});
  efficiency("b.csv", {"--interval", "jeffreys", "-F", "40", "-L", "40"});
  // A run with default options, whose CSV has no interval column: the message must still name its
  // interval and level in full.
  efficiency("c.csv", {"-F", "40", "-L", "40"});
  efficiency("a.root", {"--interval", "jeffreys", "--level", "0.9", "-F", "0", "-L", "40"});
  efficiency("c.root", {"-F", "40", "-L", "40"});
  // CSV parts are located by file and line, .root parts by file and histogram name.
  const struct {
    std::vector<std::string> parts;
    std::string message;
  } cases[] = {
      {{"a.csv", "b.csv"},
       "qelmerge: b.csv:2: efficiency 'Eff', flange all, bin [-inf, 0) has intervals 'jeffreys "
       "0.6826894921370859' where a.csv:2 has 'jeffreys 0.9': the parts were computed with other "
       "intervals; merge parts run with the same --interval and --level\n"},
      {{"c.csv", "a.csv"},
       "qelmerge: a.csv:2: efficiency 'Eff', flange all, bin [-inf, 0) has intervals 'jeffreys "
       "0.9' where c.csv:2 has 'clopper-pearson 0.6826894921370859': the parts were computed "
       "with other intervals; merge parts run with the same --interval and --level\n"},
      {{"a.root", "c.root"},
       "qelmerge: c.root: histogram 'Eff_total': efficiency 'Eff', flange all, bin [-inf, 0) has "
       "intervals 'clopper-pearson 0.6826894921370859' where a.root: histogram 'Eff_total' has "
       "'jeffreys 0.9': the parts were computed with other intervals; merge parts run with the "
       "same --interval and --level\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts.front() + " " + c.parts.back());
    std::vector<std::string> args = {"-O", "merged.csv"};
    args.insert(args.end(), c.parts.begin(), c.parts.end());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "merged.csv"));
  }
}

// With -E, qelmerge compares the interval= and level= keywords of the definitions with what the
// parts hold. The runs used --level 0.95, so Eff is counted as jeffreys 0.95 and Angle as
// clopper-pearson 0.95.
TEST_F(QelIntervals, MergeChecksTheIntervalsTheDefinitionsChoose) {
  dir_.write("jeffreys.txt",
             "Efficiency Eff Energy 7 0 70 FullEnergy interval=jeffreys\n"
             "Efficiency Angle Theta 4 0 3.2 FullEnergy\n");
  dir_.write("wilson.txt",
             "Efficiency Eff Energy 7 0 70 FullEnergy interval=wilson\n"
             "Efficiency Angle Theta 4 0 3.2 FullEnergy level=0.9\n");
  for (const char* input : {"run1.root", "run2.root"}) {
    const auto result =
        run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "jeffreys.txt", "-I", input, "-O",
                                 std::string(input) + ".csv", "--level", "0.95"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
  // jeffreys.txt names no level, so the 0.95 that the parts got from the command line does not
  // contradict it.
  const auto same = run(
      QELMERGE_PATH, {"-E", "jeffreys.txt", "-O", "merged.csv", "run1.root.csv", "run2.root.csv"});
  EXPECT_EQ(same.exit_status, 0) << same.err;
  const auto other =
      run(QELMERGE_PATH, {"-E", "wilson.txt", "-O", "other.csv", "run1.root.csv", "run2.root.csv"});
  EXPECT_EQ(other.exit_status, 1);
  EXPECT_EQ(other.err,
            "qelmerge: wilson.txt:1: efficiency 'Eff' chooses the interval wilson where "
            "run1.root.csv holds 'jeffreys 0.95': give the -E file the parts were counted with\n");
  // With Eff now in agreement the check gets as far as Angle, where only the level differs.
  dir_.write("wilson.txt",
             "Efficiency Eff Energy 7 0 70 FullEnergy interval=jeffreys\n"
             "Efficiency Angle Theta 4 0 3.2 FullEnergy level=0.9\n");
  const auto level =
      run(QELMERGE_PATH, {"-E", "wilson.txt", "-O", "other.csv", "run1.root.csv", "run2.root.csv"});
  EXPECT_EQ(level.err,
            "qelmerge: wilson.txt:2: efficiency 'Angle' chooses the interval at level 0.9 where "
            "run1.root.csv holds 'clopper-pearson 0.95': give the -E file the parts were counted "
            "with\n");
}

TEST_F(QelIntervals, RefusesIntervalsAndLevelsThatAreNone) {
  // Every refused run below names this file as its output, and the last check looks for wilson in
  // it.
  efficiency("good.csv", {"--interval", "wilson"});
  const struct {
    std::vector<std::string> options;
    std::string definition;  // a keyword after the six fields; empty: none
    // 2 for a bad option, with the hint at --help; 1 for a bad definition, located by file and
    // line.
    int status;
    std::string message;
  } cases[] = {
      {{"--interval", "wilsonn"},
       "",
       2,
       "qelefficiency: --interval: unknown interval 'wilsonn'; the intervals are "
       "clopper-pearson, normal, wilson, agresti-coull, feldman-cousins, jeffreys, uniform, beta, "
       "mid-p (beta as beta:ALPHA:BETA), and jeffreys, uniform and beta:ALPHA:BETA also with "
       "-shortest\nRun with --help for the options.\n"},
      {{"--level", "95"},
       "",
       2,
       "qelefficiency: --level: confidence level 95 is not between 0 and 1; give the probability "
       "the interval holds, as 0.6827 or 0.95\nRun with --help for the options.\n"},
      {{"--interval", "normal-shortest"},
       "",
       2,
       "qelefficiency: --interval: interval 'normal-shortest': only jeffreys, uniform and "
       "beta:ALPHA:BETA have a shortest form\nRun with --help for the options.\n"},
      {{},
       "level=1",
       1,
       "qelefficiency: bad.txt:1: confidence level 1 is not between 0 and 1; give the "
       "probability the interval holds, as 0.6827 or 0.95\n"},
      {{},
       "interval=beta:0:1",
       1,
       "qelefficiency: bad.txt:1: the beta prior's alpha and beta must be positive numbers, not "
       "0 and 1\n"},
      {{},
       "level=0.9 level=0.95",
       1,
       "qelefficiency: bad.txt:1: level= is given twice; give it once\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // With an empty keyword this is a valid definition, so only the options can cause the refusal.
    dir_.write("bad.txt", "Efficiency Eff Energy 7 0 70 FullEnergy " + c.definition + "\n");
    std::vector<std::string> args = {"-E", "bad.txt", "-I", "run1.root", "-O", "good.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = run(QELEFFICIENCY_PATH, args);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.err, c.message);
  }
  EXPECT_NE(file("good.csv").find("wilson"), std::string::npos) << "left as it was";
}

}  // namespace
