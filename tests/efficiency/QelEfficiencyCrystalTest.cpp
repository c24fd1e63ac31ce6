// qelefficiency with the flange taken from a setting (--flange) and each listed
// flange split per crystal (--crystal), on a sample the project's generator
// writes with its crystal and 0-based detector branches: the counts worked out
// here from the sample's values, a flange expression equal to the Flange
// branch, values that are no flange or no crystal, bad settings, and slices
// with crystal blocks merged by qelmerge, which refuses parts counted with
// other settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::csv_fields;
using testing_support::csv_rows;
using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

// One row of crystals.txt, in the order of its columns. detector_id is 0-based and -1 where no
// flange saw the ray, so flange equals detector_id + 1.
struct Entry {
  double energy, theta, phi;
  int full_energy, flange, crystal, detector_id;
};

constexpr int kBins = 16;  // Energy over [0, 1600): 100 keV bins

// Counts of one block: the underflow, the bins, the overflow.
struct Counts {
  // Slot 0 is the underflow, 1 to 16 the bins and 17 the overflow, the order in which a block's
  // rows stand in the results. The braces zero the counts, so a block can be added to as soon as a
  // map creates it.
  std::array<unsigned long, kBins + 2> total{}, passed{};
};

// Maps an energy to its slot in Counts: -5 gives 0, 0 gives 1, 250 gives 3, 1599 gives 16. The
// upper edge is exclusive, so 1600 itself is overflow (17).
std::size_t slot_of(double energy) {
  if (energy < 0) return 0;
  if (energy >= 1600) return kBins + 1;
  return 1 + static_cast<std::size_t>(energy / 100);
}

class QelEfficiencyCrystals : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("exogam.txt",
               "Exogam Flange 3 Distance 147\nExogam Flange 8 Distance 147\n"
               "Exogam Flange 16 Distance 147\n");
    dir_.write("eff.txt", "Efficiency E Energy 16 0 1600 FullEnergy\n");
    // The same count and seed for both formats, so entries_, read from the text file, also
    // describes the ROOT file.
    for (const char* file : {"crystals.txt", "crystals.root"})
      ASSERT_EQ(run(GENERATE_SAMPLE_PATH, {"-n", "6000", "-s", "11", "--crystals", "-o", file})
                    .exit_status,
                0);
    // The same seed again, without the crystal and detector columns: an input that has only the
    // Flange branch to go by.
    ASSERT_EQ(run(GENERATE_SAMPLE_PATH, {"-n", "6000", "-s", "11", "-o", "plain.txt"}).exit_status,
              0);
    std::istringstream in(read_file(dir_.path() / "crystals.txt"));
    std::string header;
    std::getline(in, header);
    // The loop below reads fields by position, so a change in the generator's column order must
    // stop the test here rather than mix up the values.
    ASSERT_EQ(header, "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I:Crystal/I:DetID/I");
    Entry e{};
    while (in >> e.energy >> e.theta >> e.phi >> e.full_energy >> e.flange >> e.crystal >>
           e.detector_id)
      entries_.push_back(e);
    // Extraction also stops at a field it can't parse. The count tells that apart from the real
    // end of the file.
    ASSERT_EQ(entries_.size(), 6000u);
  }

  // The program runs inside dir_, so the tests pass bare file names, and messages quote those
  // names without a path that changes from run to run.
  ProgramResult run(const char* program, const std::vector<std::string>& args) const {
    RunOptions options;
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }
  // Puts the detector and efficiency files before the caller's arguments. A test changes what is
  // counted by rewriting eff.txt, not by passing another -E.
  ProgramResult efficiency(std::vector<std::string> args) const {
    const std::vector<std::string> common = {"-D", "exogam.txt", "-E", "eff.txt"};
    args.insert(args.begin(), common.begin(), common.end());
    return run(QELEFFICIENCY_PATH, args);
  }

  // The rows of a results file by block: "all", "3", "3/2" (flange 3, crystal 2).
  std::map<std::string, Counts> blocks(const std::string& file, bool crystal_column) const {
    std::map<std::string, Counts> out;
    const auto rows = csv_rows(read_file(dir_.path() / file));
    EXPECT_FALSE(rows.empty());
    // Rows seen so far per block. A row's slot is its place within its block, not its bin label,
    // so this relies on the rows of a block being written from underflow to overflow.
    std::map<std::string, std::size_t> next;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const auto& r = rows[i];
      // The crystal column is the tenth field (r[9]), between the counts and the two means.
      // Without the setting it is absent altogether, not empty.
      EXPECT_EQ(r.size(), crystal_column ? 12u : 11u) << "line " << i + 1;
      if (r.size() < 9) continue;
      // An empty crystal field marks the row of a whole flange or of the whole array: "3" with an
      // empty field stays "3", with "2" it becomes "3/2".
      const std::string key = r[1] + (crystal_column && !r[9].empty() ? "/" + r[9] : "");
      const std::size_t slot = next[key]++;
      // A row beyond the 18 of a block would index past the arrays.
      if (slot >= kBins + 2) continue;
      out[key].total[slot] = std::stoul(r[4]);
      out[key].passed[slot] = std::stoul(r[5]);
    }
    return out;
  }

  TempDir dir_;
  std::vector<Entry> entries_;
};

TEST_F(QelEfficiencyCrystals, CountsEachCrystalOfEachListedFlangeAsComputedFromTheSample) {
  for (const char* input : {"crystals.txt", "crystals.root"}) {
    SCOPED_TRACE(input);
    const auto result =
        efficiency({"-I", input, "-O", "out.csv", "--flange", "DetID + 1", "--crystal", "Crystal"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // Passed entries of the flanges not listed warn; every crystal is one.
    EXPECT_EQ(result.err.find("--crystal"), std::string::npos) << result.err;
    std::map<std::string, Counts> expected;
    for (const Entry& e : entries_) {
      const std::size_t slot = slot_of(e.energy);
      const bool passed = e.full_energy != 0;
      for (const std::string& block :
           {std::string("all"), std::string("3"), std::string("8"), std::string("16")}) {
        // The total is the same in all 16 blocks: every entry counts in it whatever flange saw it,
        // since each efficiency is relative to all the entries. Only the passed counts differ by
        // flange and crystal.
        expected[block].total[slot] += 1;
        for (int c = 0; c < 4 && block != "all"; ++c)
          expected[block + "/" + std::to_string(c)].total[slot] += 1;
      }
      if (!passed) continue;
      expected["all"].passed[slot] += 1;
      // Worked out as the setting under test does it. DetID -1 gives 0, which is no listed flange,
      // so such an entry adds to the whole array only.
      const int flange = e.detector_id + 1;
      if (flange != 3 && flange != 8 && flange != 16) continue;
      expected[std::to_string(flange)].passed[slot] += 1;
      expected[std::to_string(flange) + "/" + std::to_string(e.crystal)].passed[slot] += 1;
    }
    const auto got = blocks("out.csv", true);
    // The whole array, then for each of three flanges its own block and four crystals: 1 + 3 * 5 =
    // 16. With each expected block looked up below, this also rules out extra ones.
    ASSERT_EQ(got.size(), 1u + 3u * 5u);
    for (const auto& [block, counts] : expected) {
      SCOPED_TRACE("block " + block);
      ASSERT_EQ(got.count(block), 1u);
      EXPECT_EQ(got.at(block).total, counts.total);
      EXPECT_EQ(got.at(block).passed, counts.passed);
    }
    // The crystals of a flange add up to it, and some of each hold entries.
    for (const std::string flange : {"3", "8", "16"}) {
      for (std::size_t slot = 0; slot < kBins + 2; ++slot) {
        unsigned long sum = 0;
        for (int c = 0; c < 4; ++c) sum += got.at(flange + "/" + std::to_string(c)).passed[slot];
        EXPECT_EQ(sum, got.at(flange).passed[slot]) << "flange " << flange << " slot " << slot;
      }
      // The sums above would also hold if every count were zero, so each crystal must have passed
      // entries of its own.
      for (int c = 0; c < 4; ++c) {
        unsigned long passed = 0;
        for (const auto n : got.at(flange + "/" + std::to_string(c)).passed) passed += n;
        EXPECT_GT(passed, 0u) << flange << "/" << c;
      }
    }
    // The order of the blocks: the whole array, then each flange followed by its crystals.
    const auto rows = csv_rows(read_file(dir_.path() / "out.csv"));
    ASSERT_EQ(rows[0][9], "crystal");
    std::vector<std::string> order;
    // Steps from the first row of one block to the first of the next: rows 1, 19, 37 and so on, 18
    // apart, after the header in row 0.
    for (std::size_t i = 1; i < rows.size(); i += kBins + 2)
      order.push_back(rows[i][1] + (rows[i][9].empty() ? "" : "/" + rows[i][9]));
    EXPECT_EQ(order,
              (std::vector<std::string>{"all", "3", "3/0", "3/1", "3/2", "3/3", "8", "8/0", "8/1",
                                        "8/2", "8/3", "16", "16/0", "16/1", "16/2", "16/3"}));
  }
}

TEST_F(QelEfficiencyCrystals, AFlangeExpressionCountsAsAFlangeBranchOfTheSameValues) {
  // The generator's Flange is DetID + 1 where a flange saw the ray, 0 where
  // none did (DetID -1): the same values.
  for (const auto& e : entries_) ASSERT_EQ(e.flange, e.detector_id + 1);
  // The reference: with no --flange, the run takes the flange from the Flange branch.
  ASSERT_EQ(
      efficiency({"-I", "plain.txt", "-O", "plain.csv", "--root-output", "plain.root"}).exit_status,
      0);
  ASSERT_EQ(efficiency({"-I", "crystals.txt", "-O", "expr.csv", "--root-output", "expr.root",
                        "--flange", "DetID + 1"})
                .exit_status,
            0);
  // Naming the default branch must change nothing either, not even add a column.
  ASSERT_EQ(efficiency({"-I", "crystals.txt", "-O", "bare.csv", "--flange", "Flange"}).exit_status,
            0);
  const std::string plain = read_file(dir_.path() / "plain.csv");
  EXPECT_EQ(read_file(dir_.path() / "expr.csv"), plain);
  EXPECT_EQ(read_file(dir_.path() / "bare.csv"), plain);
  // The ROOT results hold the same counts (read back by qelmerge).
  // (A ROOT file without its slice record carries no exact sums of x: no means.)
  ASSERT_EQ(run(QELMERGE_PATH, {"-O", "back.csv", "expr.root"}).exit_status, 0);
  EXPECT_EQ(read_file(dir_.path() / "back.csv"), testing_support::without_means(plain));
}

TEST_F(QelEfficiencyCrystals, ValuesThatAreNoFlangeOrNoCrystalCountInTheWholeArrayOnly) {
  // Flange 3 seen by DetID 6 and 7 under "DetID / 2": 3 and 3.5, which is no
  // flange. Crystals 0 to 5 under "Crystal": 4 and 5 are no crystal.
  std::string text = "Energy/D:FullEnergy/I:DetID/I:Crystal/I\n";
  unsigned long three = 0, no_flange = 0, no_crystal = 0, crystal_one = 0;
  // The pattern repeats every 30 entries, so the 240 give round numbers: 192 passed, of which 64
  // have no flange, 64 no crystal and 64 count in flange 3, 32 of those in crystal 1.
  for (int i = 0; i < 240; ++i) {
    // 7 / 2 must come out as 3.5 and not be cut to 3, or these entries would land in flange 3.
    const int detector = i % 3 == 0 ? 7 : 6;
    const int crystal = i % 6;
    const bool passed = i % 5 != 0;
    // Energies run from 50 to 289, all inside the one bin from 0 to 1600 used below, so that bin's
    // row holds every passed entry.
    text += std::to_string(50 + i) + " " + (passed ? "1" : "0") + " " + std::to_string(detector) +
            " " + std::to_string(crystal) + "\n";
    if (!passed) continue;
    // The flange is judged before the crystal, as the second warning speaks only of entries on
    // listed flanges. Here DetID 7 goes with crystals 0 and 3 alone, so no entry fails both ways.
    if (detector == 7) {
      ++no_flange;
    } else if (crystal > 3) {
      ++no_crystal;
    } else {
      ++three;
      crystal_one += crystal == 1 ? 1 : 0;
    }
  }
  testing_support::write_tree(dir_, "odd.root", text);
  // Replaces the 16-bin definition from SetUp, so each block has a single bin between its
  // underflow and overflow.
  dir_.write("eff.txt", "Efficiency E Energy 1 0 1600 FullEnergy\n");
  const auto result = efficiency(
      {"-I", "odd.root", "-O", "odd.csv", "--flange", "DetID / 2", "--crystal", "Crystal"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = csv_rows(read_file(dir_.path() / "odd.csv"));
  std::map<std::string, std::string> passed;  // block -> passed count of the one bin
  for (const auto& r : rows)
    if (r.size() == 12 && r[2] == "0") passed[r[1] + "/" + r[9]] = r[5];
  // 64 + 64 + 64 = 192: the whole array keeps the entries that no flange or crystal can take.
  EXPECT_EQ(passed["all/"], std::to_string(three + no_flange + no_crystal));
  // Entries with crystal 4 or 5 are left out of flange 3 itself, not just of its crystals;
  // otherwise the crystals would no longer add up to their flange.
  EXPECT_EQ(passed["3/"], std::to_string(three));
  EXPECT_EQ(passed["3/1"], std::to_string(crystal_one));
  // The whole of standard error is compared, so the counts, the order of the two warnings and the
  // lack of a third are all fixed. Crystals 4 and 5 have 32 entries each, hence the halves.
  EXPECT_EQ(result.err,
            "qelefficiency: warning: exogam.txt: " + std::to_string(no_flange) +
                " passed entries have a flange value (--flange \"DetID / 2\") not in this list: "
                "3.5 (" +
                std::to_string(no_flange) +
                " entries); they count in the whole array's results but in no flange's (flanges "
                "are numbered 1 to 18: does the input number them otherwise?)\n"
                "qelefficiency: warning: --crystal \"Crystal\": " +
                std::to_string(no_crystal) +
                " passed entries on listed flanges have a crystal value that is no crystal 0 to "
                "3: 4 (" +
                std::to_string(no_crystal / 2) + " entries), 5 (" +
                std::to_string(no_crystal - no_crystal / 2) +
                "); they count in the whole array's results but in no flange's nor crystal's "
                "(does the input number crystals otherwise?)\n");
  // Through an expression (the block path of the counting), the same counts.
  dir_.write("eff.txt", "Efficiency E Energy 1 0 1600 \"FullEnergy != 0\"\n");
  ASSERT_EQ(efficiency({"-I", "odd.root", "-O", "expr.csv", "--flange", "DetID / 2", "--crystal",
                        "Crystal"})
                .exit_status,
            0);
  EXPECT_EQ(read_file(dir_.path() / "expr.csv"), read_file(dir_.path() / "odd.csv"));
}

TEST_F(QelEfficiencyCrystals, RefusesBadSettingsNamingThem) {
  struct Case {
    std::vector<std::string> args;
    int exit_status;
    std::string message;  // the first line of standard error
  };
  // Status 2 is for a setting that is wrong on its own (empty, bad syntax, unknown function),
  // status 1 for one that fails only against the input's branches. Columns count from 1 within the
  // expression, so the missing parenthesis of "DetID + (1", ten characters long, is reported at
  // 11.
  const std::vector<Case> cases = {
      {{"--flange", "DetId + 1"},
       1,
       "qelefficiency: crystals.txt: tree 'SimulatedTree': branch 'DetId' (asked for by --flange, "
       "column 1 of the flange expression \"DetId + 1\") is missing; the tree holds 'DetID'"},
      {{"--flange", "DetID + (1"},
       2,
       "qelefficiency: --flange \"DetID + (1\", column 11: missing parenthesis"},
      {{"--flange", ""}, 2, "qelefficiency: --flange is empty: give a branch or an expression"},
      {{"--crystal", " "}, 2, "qelefficiency: --crystal is empty: give a branch or an expression"},
      {{"--crystal", "Crystl"},
       1,
       "qelefficiency: crystals.txt: tree 'SimulatedTree': branch 'Crystl' (asked for by "
       "--crystal) is missing; the tree holds 'Crystal'"},
      {{"--crystal", "foo(Crystal)"},
       2,
       "qelefficiency: --crystal \"foo(Crystal)\", column 1: unknown function 'foo'"},
      {{"--crystal", "Crystal", "--flange", "Flange % 2 = 1"},
       2,
       "qelefficiency: --flange \"Flange % 2 = 1\", column 12: '=' would assign; compare with "
       "'=='"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-I", "crystals.txt", "-O", "bad.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.back());
    const auto result = efficiency(args);
    EXPECT_EQ(result.exit_status, c.exit_status);
    // Only the first line is compared; with no line break, find gives npos and substr keeps the
    // whole text.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    // A refused setting must leave no results file that could be taken for a finished run.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "bad.csv"));
    // --check finds the same faults.
    args.push_back("--check");
    EXPECT_EQ(efficiency(args).exit_status, c.exit_status);
  }
  // A crystal without a detector list has no flange to split.
  const auto alone =
      run(QELEFFICIENCY_PATH, {"-E", "eff.txt", "-I", "crystals.txt", "--crystal", "Crystal"});
  EXPECT_EQ(alone.exit_status, 2);
  EXPECT_EQ(alone.err.substr(0, alone.err.find('\n')),
            "qelefficiency: --crystal splits the results of the flanges -D lists: give the "
            "detector file with -D");
  // A bare branch keeps the rules of Flange: without it, whole-array results.
  const auto bare = efficiency({"-I", "crystals.txt", "-O", "bare.csv", "--flange", "Clover"});
  // A missing bare flange branch only warns, while the same fault inside an expression, as with
  // "DetId + 1" above, ends the run with status 1. A missing crystal branch is an error even when
  // bare.
  EXPECT_EQ(bare.exit_status, 0);
  EXPECT_EQ(bare.err,
            "qelefficiency: warning: crystals.txt: tree 'SimulatedTree' has no integer branch "
            "'Clover': the results are whole-array only\n");
  // The header and the 18 rows of the whole-array block, with no flange blocks.
  EXPECT_EQ(csv_rows(read_file(dir_.path() / "bare.csv")).size(), 1u + kBins + 2);
}

TEST_F(QelEfficiencyCrystals, SlicesWithCrystalBlocksMergeToTheSingleRun) {
  const std::vector<std::string> settings = {"--flange", "DetID + 1", "--crystal", "Crystal"};
  // Every slice and the single run must use identical settings, or qelmerge would refuse the
  // parts; adding them in one place keeps them equal.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), settings.begin(), settings.end());
    return efficiency(args);
  };
  ASSERT_EQ(with({"-I", "crystals.root", "-O", "one.csv", "--root-output", "one.root"}).exit_status,
            0);
  // Entries 0 to 2499, 2500 to 4499, and 4500 to the end (-1 sets no limit): together all 6000,
  // with no gap or overlap, which the comparison with the single run needs.
  for (const auto& [first, limit, name] :
       {std::tuple<const char*, const char*, const char*>{"0", "2500", "p0"},
        {"2500", "2000", "p1"},
        {"4500", "-1", "p2"}})
    ASSERT_EQ(with({"-I", "crystals.root", "-F", first, "-L", limit, "-O",
                    std::string(name) + ".csv", "--root-output", std::string(name) + ".root"})
                  .exit_status,
              0);
  const std::string record = read_file(dir_.path() / "p1.csv.slice");
  // The slice record carries both settings as they were typed. qelmerge reads them there to tell
  // whether parts belong together.
  EXPECT_NE(record.find("\nflange DetID + 1\ncrystal Crystal\n"), std::string::npos) << record;
  const auto merged = run(QELMERGE_PATH, {"-O", "merged.csv", "--root-output", "merged.root", "-E",
                                          "eff.txt", "p0.csv", "p1.csv", "p2.csv"});
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  // Equal byte for byte, means included, so merging must lose no precision against counting in one
  // pass.
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"), read_file(dir_.path() / "one.csv"));
  // The ROOT parts merge the same, and the merged ROOT file holds the run's counts.
  ASSERT_EQ(run(QELMERGE_PATH, {"-O", "roots.csv", "p0.root", "p1.root", "p2.root"}).exit_status,
            0);
  EXPECT_EQ(read_file(dir_.path() / "roots.csv"), read_file(dir_.path() / "one.csv"));
  ASSERT_EQ(run(QELMERGE_PATH, {"-O", "back.csv", "merged.root"}).exit_status, 0);
  // (A ROOT file without its slice record carries no exact sums of x: no means.)
  EXPECT_EQ(read_file(dir_.path() / "back.csv"),
            testing_support::without_means(read_file(dir_.path() / "one.csv")));
  // Named after the flange objects, and titled with the settings.
  const std::string root = read_file(dir_.path() / "merged.root");
  // The names and titles are looked for in the raw bytes of the file. A title spells out the full
  // condition for a passed entry, with the flange expression in parentheses so that the comparison
  // applies to all of it.
  for (const char* text : {"E_f8_c2_total", "E_f16_c3_passed",
                           "E, flange 8, crystal 2: passed entries (FullEnergy != 0 and (DetID + "
                           "1) == 8 and Crystal == 2)"})
    EXPECT_NE(root.find(text), std::string::npos) << text;
  EXPECT_NE(read_file(dir_.path() / "one.root").find("E_f8_c2_eff"), std::string::npos);
}

TEST_F(QelEfficiencyCrystals, QelmergeRefusesPartsCountedWithOtherSettings) {
  // Counts one slice into a named file. An ASSERT needs a function returning void, and its failure
  // leaves only this lambda, not the test.
  const auto part = [&](const std::string& name, const char* first, const char* limit,
                        std::vector<std::string> settings) {
    std::vector<std::string> args = {"-I", "crystals.txt", "-F", first, "-L", limit, "-O", name};
    args.insert(args.end(), settings.begin(), settings.end());
    ASSERT_EQ(efficiency(args).exit_status, 0) << name;
  };
  // The first half of the sample. Each file below takes the rest, so every pair would be a
  // complete pass if the settings agreed, and a refusal can only come from them.
  part("a.csv", "0", "3000", {"--flange", "DetID + 1", "--crystal", "Crystal"});
  // Flange holds the same values as DetID + 1, yet the pair is refused: the settings are compared
  // as written, not by what they evaluate to.
  part("b.csv", "3000", "-1", {"--flange", "Flange", "--crystal", "Crystal"});
  // Still yields crystals 0 to 3, but in reverse order, so adding these counts would mix crystal 0
  // with crystal 3 without any sign in the numbers.
  part("c.csv", "3000", "-1", {"--flange", "DetID + 1", "--crystal", "3 - Crystal"});
  part("d.csv", "3000", "-1", {"--flange", "DetID + 1"});
  part("e.csv", "3000", "-1", {"--flange", "DetID + 1", "--crystal", "Crystal"});
  struct Case {
    const char* other;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"b.csv",
       "qelmerge: b.csv.slice: flange 'Flange' where a.csv.slice:8 has 'DetID + 1': the parts were "
       "counted with other --flange settings; merge the parts of one pass\n"},
      {"c.csv",
       "qelmerge: c.csv.slice:9: crystal '3 - Crystal' where a.csv.slice:9 has 'Crystal': the "
       "parts were counted with other --crystal settings; merge the parts of one pass\n"},
      {"d.csv",
       "qelmerge: d.csv.slice: crystal none where a.csv.slice:9 has 'Crystal': the parts were "
       "counted with other --crystal settings; merge the parts of one pass\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    const auto result = run(QELMERGE_PATH, {"-O", "m.csv", "a.csv", c.other});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.message);
    // The refusal must come before anything is written.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "m.csv"));
  }
  // The counterpart of the refusals: the same first half merges once the settings match.
  EXPECT_EQ(run(QELMERGE_PATH, {"-O", "m.csv", "a.csv", "e.csv"}).exit_status, 0);
  // A crystal field that qelefficiency never writes.
  const std::string good = read_file(dir_.path() / "e.csv");
  // The end of line 2, an 'all' underflow row: its crystal and means empty.
  const std::size_t line_end = good.find('\n', good.find('\n') + 1);
  // The last three fields of this row are empty, so it ends in three commas. The edit below relies
  // on that to put a digit into the crystal field, right after the first of them.
  ASSERT_EQ(good.substr(line_end - 3, 3), ",,,");
  // The crystal field of a crystal 0 row: the third field from its end.
  std::size_t crystal_row = std::string::npos;
  // at is the line break before the row being looked at, first the one that ends the header. The
  // loop ends when nothing follows the break.
  for (std::size_t at = good.find('\n'); at + 1 < good.size(); at = good.find('\n', at + 1)) {
    const std::string line = good.substr(at + 1, good.find('\n', at + 1) - at - 1);
    const auto fields = csv_fields(line);
    if (fields.size() == 12 && fields[9] == "0") {
      // Position of the comma before the crystal field: from the end of the row, back over the
      // last three fields and the three commas in front of them.
      crystal_row =
          at + 1 + line.size() - fields[11].size() - fields[10].size() - fields[9].size() - 3;
      break;
    }
  }
  ASSERT_NE(crystal_row, std::string::npos);
  // Confirms the position before the text is cut there; a wrong offset would damage another field
  // and test something else.
  ASSERT_EQ(good.substr(crystal_row, 3), ",0,");
  const int crystal_line =
      1 + static_cast<int>(std::count(good.begin(), good.begin() + crystal_row, '\n'));
  // Each text is the valid file with one field changed. The first makes ",,," into ",1,,": a
  // crystal on a whole-array row. The second makes ",0," into ",4,": one past the last crystal.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {good.substr(0, line_end - 2) + "1" + good.substr(line_end - 2),  // before the means
       "f.csv:2: crystal 1 on a row of the whole array (flange all)"},
      {good.substr(0, crystal_row) + ",4" + good.substr(crystal_row + 2),
       "f.csv:" + std::to_string(crystal_line) +
           ": crystal '4' is neither empty nor a crystal from 0 to 3"},
  };
  // No f.csv.slice is written, so qelmerge has only the rows to judge by, and each fault must be
  // found from the CSV itself.
  for (const auto& [text, message] : bad) {
    dir_.write("f.csv", text);
    const auto result = run(QELMERGE_PATH, {"-O", "f-merged.csv", "f.csv"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "qelmerge: " + message + "\n");
  }
  // Without records, a part with the crystal column and one without do not add up.
  for (const char* record : {"a.csv.slice", "d.csv.slice"})
    std::filesystem::remove(dir_.path() / record);
  // With the records gone, the settings can't be compared, but the presence of the column in one
  // file alone still shows that they differ.
  const auto columns = run(QELMERGE_PATH, {"-O", "n.csv", "a.csv", "d.csv"});
  EXPECT_EQ(columns.exit_status, 1);
  EXPECT_EQ(columns.err,
            "qelmerge: d.csv: a.csv has a crystal column and d.csv has none: the files were "
            "counted with other crystal settings (--crystal)\n");
  // ROOT parts without records name the settings in their titles.
  for (const auto& [name, flange, crystal] :
       {std::tuple<const char*, const char*, const char*>{"r1.root", "DetID + 1", "Crystal"},
        {"r2.root", "DetID + 1", "Crystal"},
        {"r3.root", "Flange", "Crystal"},
        {"r4.root", "DetID + 1", "Crystal % 4"}})
    ASSERT_EQ(
        efficiency({"-I", "crystals.txt", "-O", name, "--flange", flange, "--crystal", crystal})
            .exit_status,
        0);
  // Without records the expressions are taken from the titles, so composite ones appear in
  // parentheses and bare branches don't. "Crystal % 4" leaves crystals 0 to 3 as they are, yet it
  // is refused like Flange above.
  for (const auto& [other, message] :
       {std::pair<const char*, std::string>{
            "r3.root",
            "qelmerge: r3.root: its flanges are given by 'Flange' where r1.root's are given by "
            "'(DetID + 1)': the files were counted with other --flange settings\n"},
        {"r4.root",
         "qelmerge: r4.root: its crystals are given by '(Crystal % 4)' where r1.root's are given "
         "by 'Crystal': the files were counted with other --crystal settings\n"}}) {
    const auto result = run(QELMERGE_PATH, {"-O", "r.csv", "r1.root", other});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, message);
  }
  // Merged, they keep the titles the run gave them.
  ASSERT_EQ(run(QELMERGE_PATH, {"-O", "r.root", "-E", "eff.txt", "r1.root", "r2.root"}).exit_status,
            0);
  // Both inputs count the whole sample, so they are not slices of one pass; the check is on the
  // title alone, not on the merged counts.
  EXPECT_NE(read_file(dir_.path() / "r.root")
                .find("E, flange 16, crystal 1: passed entries (FullEnergy != 0 and (DetID + 1) "
                      "== 16 and Crystal == 1)"),
            std::string::npos);
}

}  // namespace
