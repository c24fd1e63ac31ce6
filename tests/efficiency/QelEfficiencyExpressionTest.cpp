// qelefficiency with expressions for x and passed and with selections, on a
// sample the project's own generator writes: the counts of the whole array and
// of each flange, worked out here from the sample's values; the messages of
// bad expressions; and a selected run merged from slices, equal to one run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "FolderTest.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

// One row of the text sample, its fields in the column order that SetUp checks in the header.
struct Entry {
  double energy, theta, phi;
  // full_energy is a flag, nonzero when the entry passed. flange is compared as text with the
  // flange column of the results, so 3 matches "3".
  int full_energy, flange;
};

// Gives every test a fresh sample of 3000 entries, as a ROOT file for the programs and as entries_
// for the test's own counting. The two can be compared because one seed wrote both.
class QelEfficiencyExpressions : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    // The two flanges named here are the ones that get a block of their own in the results, in
    // this order, after the block "all".
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 16 Distance 147\n");
    // The same seed gives the same sample in both forms: the text is read
    // here, the ROOT file by qelefficiency.
    for (const char* file : {"sample.txt", "sample.root"})
      ASSERT_EQ(run(GENERATE_SAMPLE_PATH, {"-n", "3000", "-s", "7", "-o", file}).exit_status, 0);
    // A failed ASSERT in SetUp keeps the test body from running, so no test counts on a sample
    // that is missing or half read.
    std::istringstream in(read_file(dir_.path() / "sample.txt"));
    std::string header;
    // Takes the header off the stream; left there, its text would stop the first numeric
    // extraction and entries_ would stay empty.
    std::getline(in, header);
    // The loop below fills the fields by position. With another column order it would still read
    // numbers, but into the wrong fields, so the order is pinned first.
    ASSERT_EQ(header, "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I");
    Entry e{};
    while (in >> e.energy >> e.theta >> e.phi >> e.full_energy >> e.flange) entries_.push_back(e);
    // The loop ends at the first value it cannot read as well as at the end of the text. Comparing
    // with the 3000 asked for by -n tells the two apart.
    ASSERT_EQ(entries_.size(), 3000u);
  }

  // Filled by SetUp in file order and then only read by the tests.
  std::vector<Entry> entries_;
};

// The rows of one efficiency and flange block: slot 0 the underflow, then
// the bins, then the overflow.
struct Block {
  // Both have one element per slot, bins + 2 in number, and are indexed by the same slot.
  std::vector<unsigned long> total, passed;
};

// Counts the entries a second time with C++ lambdas in place of the text expressions, then walks
// the CSV rows in step with those counts. Names, flanges, slot order and both counts must agree.
TEST_F(QelEfficiencyExpressions, CountsEachKindAsComputedFromTheSample) {
  // The order of these lines matters: the results are read straight through, so `expected` below
  // has to list the same efficiencies in the same order, with the same bins and limits.
  dir_.write("eff.txt",
             "Efficiency Plain Energy 16 0 1600 FullEnergy\n"
             "Efficiency Window Energy 16 0 1600 \"abs(Energy - 344.28) < 1 && FullEnergy\"\n"
             "Efficiency MeV \"Energy / 1000\" 8 0 2 FullEnergy select=\"Theta < 2.5\"\n"
             "Efficiency Sine \"sin(Theta) * (Phi > 3 ? -1 : 1)\" 8 -1 1 \"!FullEnergy\"\n"
             "Efficiency Root \"sqrt(Theta - 2)\" 8 0 2 FullEnergy\n");
  // The C++ counterpart of one line of eff.txt. x gives the value to bin, and the two predicates
  // stand for the passed expression and select=.
  struct Expected {
    const char* name;
    int bins;
    double low, high;
    std::function<double(const Entry&)> x;
    // selected decides whether an entry is counted at all, passed whether a counted entry also
    // goes into the second column. A line without select= has a selected that returns true.
    std::function<bool(const Entry&)> passed, selected;
  };
  const std::vector<Expected> expected = {
      {"Plain", 16, 0, 1600, [](const Entry& e) { return e.energy; },
       [](const Entry& e) { return e.full_energy != 0; }, [](const Entry&) { return true; }},
      {"Window", 16, 0, 1600, [](const Entry& e) { return e.energy; },
       [](const Entry& e) { return std::fabs(e.energy - 344.28) < 1 && e.full_energy != 0; },
       [](const Entry&) { return true; }},
      {"MeV", 8, 0, 2, [](const Entry& e) { return e.energy / 1000; },
       [](const Entry& e) { return e.full_energy != 0; },
       [](const Entry& e) { return e.theta < 2.5; }},
      {"Sine", 8, -1, 1, [](const Entry& e) { return std::sin(e.theta) * (e.phi > 3 ? -1 : 1); },
       [](const Entry& e) { return e.full_energy == 0; }, [](const Entry&) { return true; }},
      // A NaN x (Theta below 2) counts in the overflow.
      {"Root", 8, 0, 2, [](const Entry& e) { return std::sqrt(e.theta - 2); },
       [](const Entry& e) { return e.full_energy != 0; }, [](const Entry&) { return true; }}};

  const auto result = run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "eff.txt", "-I",
                                               "sample.root", "-O", "out.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = testing_support::csv_rows(read_file(dir_.path() / "out.csv"));
  // Row 0 is the CSV header. The index is not reset between blocks, so a missing or extra row in
  // one block shifts the comparison of those after it.
  std::size_t row = 1;
  for (const auto& x : expected) {
    for (const std::string flange : {"all", "3", "16"}) {
      SCOPED_TRACE(std::string(x.name) + ", flange " + flange);
      // For Plain, 16 bins give 18 slots. passed starts empty and takes its length and zeros from
      // total on the next line.
      Block b{std::vector<unsigned long>(static_cast<std::size_t>(x.bins) + 2, 0), {}};
      b.passed = b.total;
      for (const auto& e : entries_) {
        // An entry outside the selection is in neither count, not even in the underflow or
        // overflow.
        if (!x.selected(e)) continue;
        const double v = x.x(e);
        // Starts at the overflow slot and is moved only if a comparison below holds. Both are
        // false for a NaN: a theta of 1.5 gives Root the square root of -0.5, which stays in the
        // overflow.
        std::size_t slot = static_cast<std::size_t>(x.bins) + 1;
        // The low edge belongs to the first bin and the high edge to the overflow. For Plain, an
        // energy of 344.28 gives 344.28 / 1600 * 16 = 3.44, floored to 3, so slot 4, the bin from
        // 300 to 400.
        if (v < x.low)
          slot = 0;
        else if (v < x.high)
          slot = 1 + static_cast<std::size_t>(std::floor((v - x.low) / (x.high - x.low) * x.bins));
        // The total takes no notice of the flange, so the three blocks of one efficiency have
        // equal totals and differ in passed alone.
        ++b.total[slot];
        // "all" accepts a passing entry from any flange; the other blocks need the entry's own
        // flange number.
        if (x.passed(e) && (flange == "all" || std::to_string(e.flange) == flange))
          ++b.passed[slot];
      }
      unsigned long passed_here = 0;
      for (std::size_t slot = 0; slot < b.total.size(); ++slot, ++row) {
        // A fatal check, because the lines below index rows[row] and would read past the end if
        // the results were short.
        ASSERT_LT(row, rows.size());
        EXPECT_EQ(rows[row][0], x.name);
        EXPECT_EQ(rows[row][1], flange);
        // Column 4 holds the total and column 5 the passed count. They are compared as text, so
        // the counts must be written as plain integers.
        EXPECT_EQ(rows[row][4], std::to_string(b.total[slot])) << "slot " << slot;
        EXPECT_EQ(rows[row][5], std::to_string(b.passed[slot])) << "slot " << slot;
        passed_here += b.passed[slot];
      }
      EXPECT_GT(passed_here, 0u);  // else the block would test nothing
    }
  }
  // After the last block the index must stand just past the last row: 18 + 18 + 10 + 10 + 10 slots
  // for three flange blocks are 198 rows, and 199 with the header.
  EXPECT_EQ(row, rows.size());
}

// The two-variable form of the test above, with the cells of a block in one flat vector whose
// index runs in the order of the CSV rows.
TEST_F(QelEfficiencyExpressions, CountsTwoVariableCellsPerFlangeAsComputedFromTheSample) {
  // x a branch, y an expression; a selection; cells y outer, x inner.
  dir_.write("eff.txt",
             "Efficiency2D Map Energy 8 0 1600 \"Theta * 2\" 4 0 6.4 FullEnergy "
             "select=\"Phi < 5\"\n");
  const auto result = run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "eff.txt", "-I",
                                               "sample.root", "-O", "out.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = testing_support::csv_rows(read_file(dir_.path() / "out.csv"));
  // The same slot rule for either axis. The upper test is written as !(v < high) so that a NaN,
  // for which v >= high would be false, ends in the overflow and never reaches the cast.
  const auto slot = [](double v, int bins, double low, double high) {
    if (v < low) return std::size_t{0};
    if (!(v < high)) return static_cast<std::size_t>(bins) + 1;
    return 1 + static_cast<std::size_t>(std::floor((v - low) / (high - low) * bins));
  };
  // Bins plus underflow and overflow: 8 + 2 along x and 4 + 2 along y.
  const std::size_t nx = 10, ny = 6;
  // 1 header and 3 blocks of 60 cells make 181 rows. Being fatal, this check also covers the
  // indexing of rows further down, which has no bounds check of its own.
  ASSERT_EQ(rows.size(), 1 + 3 * nx * ny);
  std::size_t row = 1;
  for (const std::string flange : {"all", "3", "16"}) {
    SCOPED_TRACE("flange " + flange);
    std::vector<unsigned long> total(nx * ny, 0), passed(nx * ny, 0);
    for (const auto& e : entries_) {
      if (!(e.phi < 5)) continue;
      // x runs fastest. An energy of 344.28 has x slot 2 and a theta of 1.5, doubled to 3, has y
      // slot 2, so the cell is 2 + 10 * 2 = 22, found in row 23 for the block "all".
      const std::size_t cell = slot(e.energy, 8, 0, 1600) + nx * slot(e.theta * 2, 4, 0, 6.4);
      ++total[cell];
      if (e.full_energy != 0 && (flange == "all" || std::to_string(e.flange) == flange))
        ++passed[cell];
    }
    unsigned long passed_here = 0;
    for (std::size_t cell = 0; cell < nx * ny; ++cell, ++row) {
      EXPECT_EQ(rows[row][1], flange);
      EXPECT_EQ(rows[row][4], std::to_string(total[cell])) << "cell " << cell;
      EXPECT_EQ(rows[row][5], std::to_string(passed[cell])) << "cell " << cell;
      passed_here += passed[cell];
    }
    EXPECT_GT(passed_here, 0u);  // else the block would test nothing
  }
}

// Runs qelefficiency with --check once per faulty definition and compares the whole of standard
// error, so a second message or a changed word fails the case.
TEST_F(QelEfficiencyExpressions, BadExpressionsNameTheLineTheColumnAndTheFault) {
  // Energy is a float here and a double in sample.root. The last case chains the two files to
  // provoke the type message.
  testing_support::write_tree(dir_, "float.root",
                              "Energy/F:Theta/D:Phi/D:FullEnergy/I:Flange/I\n1 1 1 1 3\n");
  // 30 characters long. The unclosed quote case depends on that: FullEnergy select= adds 18 more,
  // which puts the quote at column 49 of the line.
  const std::string e = "Efficiency E Energy 16 0 1600 ";
  const std::string in_tree = "qelefficiency: sample.root: tree 'SimulatedTree': branch ";
  struct Bad {
    // The default for the third argument lets a case be written as two strings when it needs no
    // further input file.
    Bad(std::string l, std::string m, std::vector<std::string> more = {})
        : line(std::move(l)), message(std::move(m)), more_inputs(std::move(more)) {}
    std::string line;
    std::string message;
    // Placed after sample.root on the command line, so sample.root is the file whose types the
    // others are measured against.
    std::vector<std::string> more_inputs;
  };
  // Columns count from 1 within the expression, except for the unclosed quote, which is placed in
  // the line. "abs(Energy - 3 < 2" has 18 characters, and its missing parenthesis is reported at
  // column 19, just past the end. The branches offered for a missing one start with the most
  // similar, so their order changes with the name.
  const std::vector<Bad> cases = {
      {e + "\"abs(Energy - 3 < 2\"",
       "qelefficiency: eff.txt:1: passed expression \"abs(Energy - 3 < 2\", column 19: missing "
       "parenthesis"},
      {"Efficiency E \"Energy +* 2\" 16 0 1600 FullEnergy",
       "qelefficiency: eff.txt:1: x expression \"Energy +* 2\", column 9: unexpected operator "
       "\"*\""},
      {e + "\"foo(Energy) > 1\"",
       "qelefficiency: eff.txt:1: passed expression \"foo(Energy) > 1\", column 1: unknown "
       "function 'foo'"},
      {e + "\"Flange = 3\"",
       "qelefficiency: eff.txt:1: passed expression \"Flange = 3\", column 8: '=' would assign; "
       "compare with '=='"},
      {e + "\"FullEnergy, Flange\"",
       "qelefficiency: eff.txt:1: passed expression \"FullEnergy, Flange\", column 11: ',' between "
       "two expressions; one value is expected"},
      {e + "FullEnergy select=\"Theta <\"",
       "qelefficiency: eff.txt:1: selection \"Theta <\", column 8: unexpected end of expression"},
      {e + "FullEnergy select=\"\"",
       "qelefficiency: eff.txt:1: selection \"\", column 1: is empty"},
      {e + "FullEnergy select=\"Theta < 1",
       "qelefficiency: eff.txt:1: the '\"' at column 49 is never closed; close it with another "
       "'\"'"},
      {e + "FullEnergy select=Theta<1 select=Phi<1",
       "qelefficiency: eff.txt:1: select= is given twice; join the selections with &&"},
      {e + "FullEnergy wieght=Theta",
       "qelefficiency: eff.txt:1: unknown keyword 'wieght=', the keywords known are "
       "select=\"<expression>\", unit=\"<unit of x>\", weight=<branch or expression>, "
       "interval=<method> and level=<probability>"},
      {e + "FullEnergy select=\"Thetaa < 1\"",
       in_tree + "'Thetaa' (asked for by eff.txt:1, column 1 of the selection \"Thetaa < 1\") is "
                 "missing; the tree holds 'Theta', 'Energy', 'Phi', 'Flange', 'FullEnergy'"},
      // A name muparser would take for its constant pi is a branch like any other.
      {e + "\"_pi * Theta > 1\"",
       in_tree + "'_pi' (asked for by eff.txt:1, column 1 of the passed expression \"_pi * Theta "
                 "> 1\") is missing; the tree holds 'Phi', 'Theta', 'Energy', 'Flange', "
                 "'FullEnergy'"},
      {e + "\"abs(Edep - Energy) < 2\"",
       in_tree + "'Edep' (asked for by eff.txt:1, column 5 of the passed expression \"abs(Edep - "
                 "Energy) < 2\") is missing; the tree holds 'Energy', 'Theta', 'Phi', 'Flange', "
                 "'FullEnergy'"},
      // A two-variable line's y, a branch or an expression, is checked as x is.
      {"Efficiency2D M Energy 16 0 1600 Thetaa 4 0 3.2 FullEnergy",
       in_tree + "'Thetaa' (asked for by eff.txt:1) is missing; the tree holds 'Theta', 'Energy', "
                 "'Phi', 'Flange', 'FullEnergy'"},
      {"Efficiency2D M Energy 16 0 1600 \"2 * Thetaa\" 4 0 6.4 FullEnergy",
       in_tree +
           "'Thetaa' (asked for by eff.txt:1, column 5 of the y expression \"2 * Thetaa\") is "
           "missing; the tree holds 'Theta', 'Energy', 'Phi', 'Flange', 'FullEnergy'"},
      {"Efficiency E \"Energy * 2\" 16 0 1600 FullEnergy",
       "qelefficiency: float.root: tree 'SimulatedTree': branch 'Energy' (asked for by "
       "eff.txt:1, column 1 of the x expression \"Energy * 2\") is Float_t, but Double_t in "
       "sample.root; a branch must have one type in every file of the chain",
       {"-I", "float.root"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case replaces eff.txt with its single line, which is why the messages all speak of
    // eff.txt:1.
    dir_.write("eff.txt", c.line + "\n");
    std::vector<std::string> args = {"-E", "eff.txt", "-I", "sample.root"};
    args.insert(args.end(), c.more_inputs.begin(), c.more_inputs.end());
    args.push_back("--check");
    const auto result = run(QELEFFICIENCY_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message + "\n");
  }
}

// Checks that merging is exact: the merged CSV must equal the CSV of one pass byte for byte, with
// a different selection on each efficiency.
TEST_F(QelEfficiencyExpressions, ASelectedRunMergedFromSlicesIsTheSingleRun) {
  dir_.write("eff.txt",
             "Efficiency FEP Energy 16 0 1600 \"FullEnergy != 0\" select=\"Theta < 1.5\"\n"
             "Efficiency MeV \"Energy / 1000\" 8 0 2 FullEnergy select=\"Phi > 1\"\n");
  const std::vector<std::string> common = {"-D",      "exogam.txt", "-E",
                                           "eff.txt", "-I",         "sample.root"};
  // The slices cover entries 0 to 999, 1000 to 2499 and 2500 to 2999 without gap or overlap. The
  // last one asks for 1000 entries where 500 are left, so a limit beyond the end is tried too.
  for (const auto& [output, slice] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"whole.csv", {}},
           {"part0.csv", {"-F", "0", "-L", "1000"}},
           {"part1.csv", {"-F", "1000", "-L", "1500"}},
           {"part2.csv", {"-F", "2500", "-L", "1000"}}}) {
    auto args = common;
    args.insert(args.end(), slice.begin(), slice.end());
    args.insert(args.end(), {"-O", output});
    ASSERT_EQ(run(QELEFFICIENCY_PATH, args).exit_status, 0) << output;
  }
  const auto merged =
      run(QELMERGE_PATH, {"-O", "merged.csv", "part0.csv", "part1.csv", "part2.csv"});
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"), read_file(dir_.path() / "whole.csv"));
  // A slice counted without the selection is another pass.
  dir_.write("eff.txt",
             "Efficiency FEP Energy 16 0 1600 \"FullEnergy != 0\"\n"
             "Efficiency MeV \"Energy / 1000\" 8 0 2 FullEnergy select=\"Phi > 1\"\n");
  // Replaces part2.csv by a count of the same entries with FEP's selection left out, while the
  // other two parts keep it. The merge that follows must fail on this difference alone.
  ASSERT_EQ(run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "eff.txt", "-I", "sample.root", "-F",
                                     "2500", "-L", "1000", "-O", "part2.csv"})
                .exit_status,
            0);
  EXPECT_EQ(
      run(QELMERGE_PATH, {"-O", "merged2.csv", "part0.csv", "part1.csv", "part2.csv"}).exit_status,
      1);
}

// Each part is a full pass over the sample, not a slice, since what matters here is whether
// qelmerge accepts the parts and not what they add up to.
TEST_F(QelEfficiencyExpressions, RootPartsOfAnotherSelectionAreRefused) {
  // The name serves for the definition file and as the stem of its two parts: narrow.txt gives
  // narrow-1.root and narrow-2.root.
  for (const auto& [file, selection] : std::vector<std::pair<std::string, std::string>>{
           {"narrow", "Theta < 1.5"}, {"wide", "Theta < 2"}}) {
    dir_.write(file + ".txt",
               "Efficiency A Energy 15 0 1500 FullEnergy select=\"" + selection + "\"\n");
    for (const char* part : {"-1.root", "-2.root"})
      ASSERT_EQ(
          run(QELEFFICIENCY_PATH, {"-E", file + ".txt", "-I", "sample.root", "-O", file + part})
              .exit_status,
          0);
  }
  // Shows that parts of one selection do merge, so the refusals below come from the selections and
  // not from the files.
  EXPECT_EQ(run(QELMERGE_PATH, {"-O", "same.csv", "narrow-1.root", "narrow-2.root"}).exit_status,
            0);
  const auto mixed = run(QELMERGE_PATH, {"-O", "mixed.csv", "narrow-1.root", "wide-2.root"});
  EXPECT_EQ(mixed.exit_status, 1);
  EXPECT_EQ(mixed.err,
            "qelmerge: wide-2.root: efficiency 'A' has the selection 'Theta < 2' where "
            "narrow-1.root has 'Theta < 1.5': the files come from other efficiency definitions\n");
  // Here the parts agree with each other but not with the definitions given by -E, so the message
  // points to the line of wide.txt instead of to a part.
  const auto told =
      run(QELMERGE_PATH, {"-E", "wide.txt", "-O", "told.csv", "narrow-1.root", "narrow-2.root"});
  EXPECT_EQ(told.exit_status, 1);
  EXPECT_EQ(told.err,
            "qelmerge: wide.txt:1: efficiency 'A' has the selection 'Theta < 2' where "
            "narrow-1.root has 'Theta < 1.5': give the -E file the parts were counted with\n");
}

}  // namespace

namespace {

// unit= is for the plots: the results files of a run are the same bytes with it.
TEST_F(QelEfficiencyExpressions, AStatedUnitLeavesTheResultsAsTheyAre) {
  const std::string line = "Efficiency E Energy 16 0 1600 FullEnergy select=\"Theta < 2\"";
  // Paths of one length: a ROOT file holds its own name.
  for (const char* folder : {"p", "u"}) std::filesystem::create_directory(dir_.path() / folder);
  // The two definition files differ in unit= alone, so any difference between the results would
  // come from it.
  dir_.write("p/eff.txt", line + "\n");
  dir_.write("u/eff.txt", line + " unit=\"keV\"\n");
  for (const std::string folder : {"p", "u"})
    ASSERT_EQ(
        run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", folder + "/eff.txt", "-I", "sample.root",
                                 "-O", folder + "/out.csv", "--root-output", folder + "/out.root"})
            .exit_status,
        0);
  EXPECT_EQ(read_file(dir_.path() / "u/out.csv"), read_file(dir_.path() / "p/out.csv"));
  // A ROOT file holds its own date and UUID: the same size, no unit in its titles.
  const std::string plain = read_file(dir_.path() / "p/out.root");
  const std::string unit = read_file(dir_.path() / "u/out.root");
  EXPECT_EQ(unit.size(), plain.size());
  EXPECT_EQ(unit.find("keV"), std::string::npos);
}

}  // namespace
