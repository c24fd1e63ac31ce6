// qelefficiency with weighted efficiencies on a sample the project's own
// generator writes with a weight branch: the sums of weights and of squared
// weights of the whole array and of each flange, worked out here exactly from
// the sample's values; the intervals against the beta distribution; weighted
// slices merged into exactly the single run; and the messages of bad weights.
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "ExactDouble.h"
#include "FolderTest.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::cpp_int;
using testing_support::exact_units;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

// Generates one weighted sample as text and as a ROOT file, lets qelefficiency count the ROOT
// file, and checks the CSV rows, or what qelmerge makes of them. Entry is a row of the text copy,
// from which the first test works out the sums in big integers, so that rounding cannot hide a
// difference. The interval test instead checks the printed columns against each other and the beta
// functions. The merge tests compare bytes, sizes and messages, and the last test goes through
// definitions and weights that must be refused.
struct Entry {
  double energy, theta, phi;
  int full_energy, flange;
  double weight;
};

// Fixture that gives each test the same 3000 entries. Flange 16 is defined beside 3 so that the
// rows of two flanges can be compared.
class QelEfficiencyWeights : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 16 Distance 147\n");
    // The same count and seed for both files is what makes the text copy describe the entries of
    // the ROOT file. If the two calls differed, the expected sums would belong to another sample.
    for (const char* file : {"sample.txt", "sample.root"})
      ASSERT_EQ(
          run(GENERATE_SAMPLE_PATH, {"-n", "3000", "-s", "7", "--weight", "-o", file}).exit_status,
          0);
    std::istringstream in(read_file(dir_.path() / "sample.txt"));
    std::string header;
    std::getline(in, header);
    // The loop below reads columns by position, so another order of branches has to stop the test
    // here.
    ASSERT_EQ(header, "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I:Weight/D");
    Entry e{};
    // Reading ends at the end of the text or at the first value that does not parse. The size
    // check that follows tells the two apart.
    while (in >> e.energy >> e.theta >> e.phi >> e.full_energy >> e.flange >> e.weight)
      entries_.push_back(e);
    ASSERT_EQ(entries_.size(), 3000u);
  }

  // In the order of the file; SetUp fills it and the tests only read it.
  std::vector<Entry> entries_;
};

// The exact sums of one bin.
struct Sums {
  // Integers in the units of exact_units, so adding loses nothing and the order of the entries
  // does not matter. The squares are first formed as doubles, w * w, and that rounded product is
  // what gets summed exactly.
  cpp_int total, passed, total_w2, passed_w2;
};

TEST_F(QelEfficiencyWeights, SumsTheWeightsOfEachBinExactly) {
  dir_.write("eff.txt",
             "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n"
             "Efficiency Twice \"Energy / 1000\" 8 0 2 FullEnergy select=\"Theta < 2.5\" "
             "weight=\"Weight * Theta\"\n"
             "Efficiency Plain Energy 16 0 1600 FullEnergy\n");
  struct Expected {
    const char* name;
    int bins;
    double low, high;
    std::function<double(const Entry&)> x, weight;
    std::function<bool(const Entry&)> selected;
  };
  // The definitions of eff.txt written again as C++, in the same order. The expressions must match
  // operation for operation, because Energy / 1000 and Weight * Theta are rounded as doubles
  // before they are binned or summed.
  const std::vector<Expected> expected = {
      {"W", 16, 0, 1600, [](const Entry& e) { return e.energy; },
       [](const Entry& e) { return e.weight; }, [](const Entry&) { return true; }},
      {"Twice", 8, 0, 2, [](const Entry& e) { return e.energy / 1000; },
       [](const Entry& e) { return e.weight * e.theta; },
       [](const Entry& e) { return e.theta < 2.5; }},
      {"Plain", 16, 0, 1600, [](const Entry& e) { return e.energy; },
       [](const Entry&) { return 1.0; }, [](const Entry&) { return true; }}};

  const auto result = run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "eff.txt", "-I",
                                               "sample.root", "-O", "out.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = testing_support::csv_rows(read_file(dir_.path() / "out.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][10], "passed_sumw2");
  // Starts behind the header and runs on through the blocks: three flange choices times 18, 10 and
  // 18 slots make 138 rows, so it ends at 139.
  std::size_t row = 1;
  for (const auto& x : expected) {
    for (const std::string flange : {"all", "3", "16"}) {
      SCOPED_TRACE(std::string(x.name) + ", flange " + flange);
      // Slot 0 is the underflow, the last slot the overflow, and the bins lie between them.
      std::vector<Sums> sums(static_cast<std::size_t>(x.bins) + 2);
      for (const auto& e : entries_) {
        if (!x.selected(e)) continue;
        const double v = x.x(e);
        // Starts from the overflow, which keeps values at or above the upper edge. For W an energy
        // of 250 gives 250 / 1600 * 16 = 2.5, floored to 2, so slot 3, the bin from 200 to 300.
        std::size_t slot = static_cast<std::size_t>(x.bins) + 1;
        if (v < x.low)
          slot = 0;
        else if (v < x.high)
          slot = 1 + static_cast<std::size_t>(std::floor((v - x.low) / (x.high - x.low) * x.bins));
        const double w = x.weight(e);
        // The totals are summed before the flange is looked at: each flange's rows have the total
        // of the whole array, and only the passed sums depend on the flange.
        sums[slot].total += exact_units(w);
        sums[slot].total_w2 += exact_units(w * w);
        if (e.full_energy != 0 && (flange == "all" || std::to_string(e.flange) == flange)) {
          sums[slot].passed += exact_units(w);
          sums[slot].passed_w2 += exact_units(w * w);
        }
      }
      cpp_int passed_here = 0;
      for (std::size_t slot = 0; slot < sums.size(); ++slot, ++row) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        ASSERT_LT(row, rows.size());
        const auto& r = rows[row];
        ASSERT_EQ(r.size(), 13u);
        EXPECT_EQ(r[0], x.name);
        EXPECT_EQ(r[1], flange);
        // Columns 4 and 5 hold the total and passed sums, 9 and 10 those of the squared weights.
        const auto value = [&r](std::size_t field) { return std::stod(r[field]); };
        EXPECT_TRUE(testing_support::rounds_to(sums[slot].total, value(4)));
        EXPECT_TRUE(testing_support::rounds_to(sums[slot].passed, value(5)));
        EXPECT_TRUE(testing_support::rounds_to(sums[slot].total_w2, value(9)));
        EXPECT_TRUE(testing_support::rounds_to(sums[slot].passed_w2, value(10)));
        passed_here += sums[slot].passed;
      }
      EXPECT_GT(passed_here, 0);  // else the block would test nothing
    }
  }
  // Catches rows left over after the last expected block.
  EXPECT_EQ(row, rows.size());
}

// The interval of a weighted bin is Clopper-Pearson's over the effective
// numbers of entries: its bounds solve the beta tails for n = t^2 / s2 entries
// of which k = p t / s2 passed; with a constant weight these are the counts,
// so the rows equal an unweighted efficiency's.
TEST_F(QelEfficiencyWeights, IntervalsAreOverTheEffectiveEntries) {
  dir_.write("eff.txt",
             "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n"
             "Efficiency Constant Energy 16 0 1600 FullEnergy weight=2\n"
             "Efficiency Plain Energy 16 0 1600 FullEnergy\n");
  ASSERT_EQ(
      run(QELEFFICIENCY_PATH, {"-E", "eff.txt", "-I", "sample.root", "-O", "out.csv"}).exit_status,
      0);
  const auto rows = testing_support::csv_rows(read_file(dir_.path() / "out.csv"));
  // Without -D there are only whole-array rows: a header and three efficiencies of 16 bins plus
  // underflow and overflow, 55 in all.
  ASSERT_EQ(rows.size(), 1 + 3 * 18u);
  // The probability left outside the interval on each side, about 0.1587 for the central 68.27
  // percent.
  const double tail = (1 - 0.682689492137085897) / 2;
  int checked = 0;
  for (std::size_t i = 1; i <= 18; ++i) {
    const auto& w = rows[i];
    // The blocks follow the order of the definitions, so the same slot lies 18 and 36 rows further
    // on.
    const auto& constant = rows[i + 18];
    const auto& plain = rows[i + 36];
    // Same efficiency and interval as the counts; sums twice and four times them.
    EXPECT_EQ(constant[6], plain[6]);
    EXPECT_EQ(constant[7], plain[7]);
    EXPECT_EQ(constant[8], plain[8]);
    // With N entries of weight 2, P of them passed, t = 2N and s2 = 4N, so n = 4N² / 4N = N and k
    // = 2P * 2N / 4N = P. The factors cancel, which is why the texts of the efficiency and its
    // errors must be equal above.
    EXPECT_EQ(std::stod(constant[4]), 2 * std::stod(plain[4]));
    EXPECT_EQ(std::stod(constant[9]), 4 * std::stod(plain[4]));
    // An empty efficiency field leaves no interval to check.
    if (w[6].empty()) continue;
    const double t = std::stod(w[4]), p = std::stod(w[5]), s2 = std::stod(w[9]);
    const double efficiency = std::stod(w[6]);
    EXPECT_EQ(efficiency, p / t);
    const double n = t * t / s2, k = p * t / s2;
    // Weights 1 and 3 give 16 / 10 = 1.6 effective entries out of 2. The two numbers are equal
    // when all weights in the bin are, so the strict comparison needs every bin checked here to
    // hold at least two different weights.
    EXPECT_LT(n, std::stod(plain[4]));  // weights that vary leave fewer effective entries
    // Columns 7 and 8 are distances from the efficiency, not the bounds themselves.
    const double lower = efficiency - std::stod(w[7]), upper = efficiency + std::stod(w[8]);
    // The beta function needs positive parameters. With k = 0 the lower tail has none, and with k
    // = n the upper tail has none, so each bound is checked only where its equation exists.
    if (k > 0) {
      EXPECT_NEAR(boost::math::ibeta(k, n - k + 1, lower), tail, 1e-9);
    }
    if (k < n) {
      EXPECT_NEAR(boost::math::ibetac(k + 1, n - k, upper), tail, 1e-9);
    }
    ++checked;
  }
  // Keeps the test from passing because nearly every bin was skipped as empty.
  EXPECT_GT(checked, 5);
}

TEST_F(QelEfficiencyWeights, WeightedSlicesMergeIntoTheSingleRun) {
  // Weight / 3 is seldom exact in binary, so sums rounded slice by slice could differ from the
  // single run in their last digit. Equal bytes therefore need sums carried exactly from part to
  // part.
  dir_.write("eff.txt",
             "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n"
             "Efficiency S \"Energy / 1000\" 8 0 2 FullEnergy select=\"Phi > 1\" "
             "weight=\"Weight / 3\"\n"
             "Efficiency Plain Theta 8 0 4 FullEnergy\n");
  const std::vector<std::string> common = {"-D",      "exogam.txt", "-E",
                                           "eff.txt", "-I",         "sample.root"};
  // An ASSERT inside a lambda returns from the lambda only. After a failed run the test goes on,
  // and the comparisons below fail as well.
  const auto counted = [&](const std::string& output, std::vector<std::string> slice) {
    auto args = common;
    args.insert(args.end(), slice.begin(), slice.end());
    args.insert(args.end(), {"-O", output});
    const auto r = run(QELEFFICIENCY_PATH, args);
    ASSERT_EQ(r.exit_status, 0) << output << ": " << r.err;
  };
  counted("whole.csv", {});
  counted("whole.root", {});
  // The slices are entries 0 to 999, 1000 to 2499 and 2500 to 2999: the last one asks for 1000
  // entries and is cut at the end of the sample.
  counted("part0.csv", {"-F", "0", "-L", "1000"});
  counted("part1.csv", {"-F", "1000", "-L", "1500"});
  counted("part2.csv", {"-F", "2500", "-L", "1000"});
  // The same slice as part1.csv in the other format, so that it can take its place in a merge.
  counted("part1.root", {"-F", "1000", "-L", "1500"});
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // In any order; a merge of some parts merged again with the rest.
  for (const auto& parts :
       std::vector<std::vector<std::string>>{{"part0.csv", "part1.csv", "part2.csv"},
                                             {"part2.csv", "part0.csv", "part1.csv"},
                                             {"part0.csv", "part1.root", "part2.csv"}}) {
    auto args = std::vector<std::string>{"-O", "merged.csv"};
    args.insert(args.end(), parts.begin(), parts.end());
    const auto merged = run(QELMERGE_PATH, args);
    ASSERT_EQ(merged.exit_status, 0) << merged.err;
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole) << parts[0] << " " << parts[1];
  }
  // Parts 2 and 0 leave out entries 1000 to 2499, so the merge needs --allow-incomplete. Adding
  // part 1 closes the gap, and the next merge does without it.
  ASSERT_EQ(run(QELMERGE_PATH, {"--allow-incomplete", "-O", "some.csv", "part2.csv", "part0.csv"})
                .exit_status,
            0);
  const auto again = run(QELMERGE_PATH, {"-O", "again.csv", "some.csv", "part1.csv"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(read_file(dir_.path() / "again.csv"), whole);
  // The merged ROOT results: the same histograms as one run's, the sums of
  // squared weights included (only the file name and dates differ).
  ASSERT_EQ(run(QELMERGE_PATH,
                {"-E", "eff.txt", "-O", "merge.root", "part0.csv", "part1.csv", "part2.csv"})
                .exit_status,
            0);
  // Sizes stand in for bytes, since names and dates inside the files differ. The two file names
  // must stay equally long, or a stored name could change the size by itself.
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "merge.root"),
            std::filesystem::file_size(dir_.path() / "whole.root"));
}

TEST_F(QelEfficiencyWeights, AWeightedPartIsMergedOnlyFromItsExactSums) {
  dir_.write("eff.txt", "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n");
  // Two halves of the sample, entries 0 to 1499 and 1500 to 2999.
  for (const auto& [output, first] :
       std::vector<std::pair<std::string, std::string>>{{"a.csv", "0"}, {"b.csv", "1500"}})
    ASSERT_EQ(run(QELEFFICIENCY_PATH,
                  {"-E", "eff.txt", "-I", "sample.root", "-F", first, "-L", "1500", "-O", output})
                  .exit_status,
              0);
  // Kept in memory because the cases below delete or replace the file.
  const std::string record = read_file(dir_.path() / "b.csv.slice");
  struct Bad {
    std::string record;  // b.csv's record, "" for none
    std::string message;
  };
  // A sums line of a bin with entries, its total's exact sum doubled.
  std::smatch line;
  // (Not the "xsums" lines of the sums of x.)
  ASSERT_TRUE(std::regex_search(record, line, std::regex("\nsums 3 ([0-9a-f]+)p(-?[0-9]+) ")));
  // The number is written as a hexadecimal mantissa and a power of two, so raising the exponent by
  // one doubles it: p-5 becomes p-4. The line stays well formed, and only the comparison with the
  // CSV can tell that it is wrong.
  const std::string doubled =
      std::regex_replace(record, std::regex("\nsums 3 ([0-9a-f]+)p" + line[2].str() + " "),
                         "\nsums 3 $1p" + std::to_string(std::stoi(line[2]) + 1) + " ");
  // Removes the sums of weights but keeps the "xsums" lines, because the pattern wants a newline
  // right before "sums".
  const std::string no_sums = std::regex_replace(record, std::regex("\nsums [^\n]*"), "");
  const std::vector<Bad> cases = {
      {"",
       "qelmerge: b.csv: holds sums of weights but no slice record b.csv.slice is beside it with "
       "their exact sums; a weighted part is merged only from the exact sums of its record "
       "(written by a run given --first or --limit): rerun its slice"},
      {no_sums,
       "qelmerge: b.csv:4: efficiency 'W', flange all, bin [100, 200): holds sums of weights that "
       "b.csv.slice gives no exact sums of; a weighted part is merged only from the exact sums of "
       "its record: rerun its slice"},
      {doubled,
       "qelmerge: b.csv.slice: the exact sums of row 3 do not round to b.csv:5: efficiency 'W', "
       "flange all, bin [200, 300): the record is not this part's"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The record is removed first, so that the case without one does not find the record of a.
    // previous case.
    std::filesystem::remove(dir_.path() / "b.csv.slice");
    if (!c.record.empty()) dir_.write("b.csv.slice", c.record);
    const auto merged =
        run(QELMERGE_PATH, {"--allow-incomplete", "-O", "merged.csv", "a.csv", "b.csv"});
    EXPECT_EQ(merged.exit_status, 1);
    EXPECT_EQ(merged.err, c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "merged.csv"));
  }
}

// Unweighted runs merged with the definitions of a weighted efficiency: the
// ROOT titles would claim weights the counts do not have.
TEST_F(QelEfficiencyWeights, CountsAreNotTitledWithAWeight) {
  // The two definitions differ in weight= alone. Name, bins and range agree, so nothing else can
  // cause the refusal.
  dir_.write("plain.txt", "Efficiency W Energy 16 0 1600 FullEnergy\n");
  dir_.write("eff.txt", "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n");
  for (const char* output : {"a.csv", "b.csv"})
    ASSERT_EQ(
        run(QELEFFICIENCY_PATH, {"-E", "plain.txt", "-I", "sample.root", "-O", output}).exit_status,
        0);
  const auto told = run(QELMERGE_PATH, {"-E", "eff.txt", "-O", "told.root", "a.csv", "b.csv"});
  EXPECT_EQ(told.exit_status, 1);
  EXPECT_EQ(told.err,
            "qelmerge: eff.txt:1: efficiency 'W' is weighted, but a.csv holds counts for it: give "
            "the -E file the parts were counted with\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "told.root"));
}

TEST_F(QelEfficiencyWeights, BadWeightsNameTheFileTheLineAndTheColumn) {
  testing_support::write_tree(
      dir_, "float.root",
      "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I:Weight/F\n100 1 1 1 3 0.5\n");
  // Counted from 0, entries 0 and 1 have the accepted weights 0.5 and 0, entry 2 has nan, 3 has
  // -1, 4 has inf and 5 has 1e200. Theta is 3 from entry 3 on, which lets a selection skip the
  // nan.
  testing_support::write_tree(dir_, "odd.txt",
                              "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I:Weight/D\n"
                              "100 1 1 1 3 0.5\n100 1 1 0 3 0\n100 1 1 1 3 nan\n"
                              "100 3 1 1 3 -1\n100 3 1 1 3 inf\n100 3 1 1 3 1e200\n");
  // These are 41 characters, so a keyword starts at column 42 and the value after "weight=" at
  // column 49. Changing this text moves the columns expected below; a select= before the weight
  // moves them further, to 69, 83 and 92.
  const std::string e = "Efficiency E Energy 16 0 1600 FullEnergy ";
  struct Bad {
    // The definition line; a case that names no inputs or check gets sample.root and --check.
    std::string line;
    std::string message;
    std::vector<std::string> inputs = {"sample.root"};
    bool check = true;  // --check: the definitions and branches only
  };
  const std::string odd = "qelefficiency: odd.txt: entry ";
  const std::string accepted =
      "a weight is 0 or a number from 1e-100 to 1e100; fix the weights, "
      "or leave such entries out with select=";
  // In the runs the selection decides which bad weight is met first. Without one it is the nan,
  // entry 3000 + 2 = 3002 of the chain. Theta > 2 leads to -1, adding Weight > 0 leads to inf, and
  // the bounds 1e100 and 1e300 leave just 1e200, as nan fails any comparison.
  const std::vector<Bad> cases = {
      {e + "weight=Weight weight=Theta",
       "qelefficiency: eff.txt:1: weight= is given twice; give one weight, a branch or an "
       "expression"},
      {e + "weight=",
       "qelefficiency: eff.txt:1: weight= is given no value; give one weight, a "
       "branch or an expression"},
      {e + "weight=\"Weight *\"",
       "qelefficiency: eff.txt:1: weight expression \"Weight *\", column 9: unexpected end of "
       "expression"},
      {e + "wieght=Weight",
       "qelefficiency: eff.txt:1: unknown keyword 'wieght=', the keywords known are "
       "select=\"<expression>\", unit=\"<unit of x>\", weight=<branch or expression>, "
       "interval=<method> and level=<probability>"},
      {e + "weight=Wieght",
       "qelefficiency: sample.root: tree 'SimulatedTree': branch 'Wieght' (asked for by "
       "eff.txt:1, column 49, the weight) is missing; the tree holds 'Weight'"},
      // Effective entries need not be whole; Feldman-Cousins' ordering is over whole counts.
      {e + "weight=Weight interval=feldman-cousins",
       "qelefficiency: eff.txt:1: efficiency 'E' is weighted, and the feldman-cousins interval "
       "is made for whole counts only; choose another for it (interval=), such as "
       "clopper-pearson, which takes its effective entries"},
      {e + "weight=\"2 * Wieght\"",
       "qelefficiency: sample.root: tree 'SimulatedTree': branch 'Wieght' (asked for by "
       "eff.txt:1, column 5 of the weight \"2 * Wieght\") is missing; the tree holds 'Weight'"},
      {e + "weight=Weight",
       "qelefficiency: float.root: tree 'SimulatedTree': branch 'Weight' (asked for by eff.txt:1, "
       "column 49, the weight) is Float_t, but Double_t in sample.root; a branch must have one "
       "type in every file of the chain",
       {"sample.root", "float.root"}},
      // A run: the entries in order, each refused weight named with its file and entry.
      {e + "weight=Weight",
       odd +
           "2 (entry 3002 of the chain): the weight \"Weight\" of efficiency 'E' (eff.txt:1, "
           "column 49) is nan, which has no sum; " +
           accepted,
       {"sample.root", "odd.txt"},
       false},
      {e + "select=\"Theta > 2\" weight=\"Weight\"",
       odd +
           "3 (entry 3 of the chain): the weight \"Weight\" of efficiency 'E' (eff.txt:1, "
           "column 69) is -1, below zero: an efficiency of negative weights is no probability; " +
           accepted,
       {"odd.txt"},
       false},
      {e + "select=\"Theta > 2 && Weight > 0\" weight=\"Weight\"",
       odd +
           "4 (entry 4 of the chain): the weight \"Weight\" of efficiency 'E' (eff.txt:1, column "
           "83) is inf, which has no sum; " +
           accepted,
       {"odd.txt"},
       false},
      {e + "select=\"Weight > 1e100 && Weight < 1e300\" weight=\"Weight * 1\"",
       odd +
           "5 (entry 5 of the chain): the weight \"Weight * 1\" of efficiency 'E' (eff.txt:1, "
           "column 92) is 1e+200; " +
           accepted,
       {"odd.txt"},
       false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    dir_.write("eff.txt", c.line + "\n");
    std::vector<std::string> args = {"-E", "eff.txt", "-O", "out.csv"};
    for (const auto& input : c.inputs) args.insert(args.end(), {"-I", input});
    // The values of the weights are read only in a pass, so the cases about single entries must
    // run without --check.
    if (c.check) args.push_back("--check");
    const auto result = run(QELEFFICIENCY_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    // The message may stand anywhere in standard error, but the added newline demands that its
    // line ends there.
    EXPECT_NE(result.err.find(c.message + "\n"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.csv"));
  }
}

}  // namespace
