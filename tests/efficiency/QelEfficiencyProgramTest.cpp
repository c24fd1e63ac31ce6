// The built qelefficiency program, run on small fixtures: what it announces,
// how many entries it treats, what it writes, and how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::own_messages;
using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

using testing_support::counted_tree;
// Used alone, this branch line makes a tree with no entries, which is how the tests build their
// empty files.
const char* const kHeader = testing_support::kSampleBranches;
// Compared from the first byte of standard output with the count line right behind it, so its
// newlines and the space before the last one count.
const char* const kBanner = "\n///////// Starting Efficiency ///////// \n";

// `n` entries, all in the first bin of the fixtures' efficiency, none passed.
std::string plain_tree(int n) {
  // The energy 5 lands in [0, 10), the first of the three bins over [0, 30), and FullEnergy is 0,
  // so the entry counts in total and not in passed. With n = 0 the header comes back alone, a tree
  // without entries.
  std::string text = kHeader;
  for (int i = 0; i < n; ++i) text += "5 1 0 0 0\n";
  return text;
}

using CsvRow = std::vector<std::string>;

// The header line stays in the result as row 0, so callers that count rows add one for it.
std::vector<CsvRow> read_csv(const std::filesystem::path& path) {
  return testing_support::csv_rows(read_file(path));
}

// The row of efficiency `name`, flange `flange`, bin starting at `bin_low`.
const CsvRow* find_row(const std::vector<CsvRow>& rows, const std::string& name,
                       const std::string& flange, const std::string& bin_low) {
  // The bin is matched as text, so callers pass the edge just as the CSV prints it: "10", or
  // "-inf" for the underflow. The size test comes first, so that a shorter row is skipped before
  // its columns are indexed.
  for (const auto& row : rows) {
    if (row.size() == 11 && row[0] == name && row[1] == flange && row[2] == bin_low) return &row;
  }
  // Callers assert on null before they read the row. A pointer that is found points into `rows`
  // and dies with that vector, so the vector must be kept in a variable.
  return nullptr;
}

// Entries counted in the whole-array rows of one efficiency, under- and
// overflow included: the number of entries the run treated.
unsigned long entries_counted(const std::vector<CsvRow>& rows, const std::string& name) {
  // A flange's rows hold the same entries in their total column as the whole array's, so adding
  // them too would count an entry once more per flange. Column 4 is the total, and the header
  // drops out because its name column does not match.
  unsigned long sum = 0;
  for (const auto& row : rows) {
    if (row.size() == 11 && row[0] == name && row[1] == "all") sum += std::stoul(row[4]);
  }
  return sum;
}

// Gives each test its own folder with a detector list and an efficiency file, and runs the program
// inside it. Relative names in the arguments, and the default efficiency.csv, therefore resolve
// there, and tests cannot see each other's results.
class QelEfficiencyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flanges 3 and 7 are the ones the tests look up in the results. Flange 0 is absent, and the
    // warning test relies on that.
    dir_.write("exogam.txt",
               "# two detectors\nExogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
    // Three bins of width 10 over [0, 30), with FullEnergy as the pass flag. The bin edges 0, 10
    // and 20 that the tests search for come from here.
    dir_.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  }

  // Writes the tree `text` describes as the ROOT file `name` in the folder.
  void write_tree(const std::string& name, const std::string& text,
                  const testing_support::TreeFixtureOptions& options = {}) const {
    // The qualification is needed: this member hides the namespace's function of the same name,
    // and an unqualified call would not find it. With default options the tree is the
    // SimulatedTree that the program reads when no -T is given.
    testing_support::write_tree(dir_, name, text, options);
  }

  ProgramResult run(const std::vector<std::string>& args) const {
    RunOptions options;
    // The working directory is what lets the tests pass bare file names, and what makes messages
    // such as "two.txt:2" come out without a folder in front.
    options.workdir = dir_.path().string();
    return testing_support::run_program(QELEFFICIENCY_PATH, args, options);
  }

  std::vector<std::string> folder_contents() const {
    // The bad-input test compares this with a sorted list, so it relies on the names coming back
    // in that same order.
    return testing_support::file_names(dir_.path());
  }

  TempDir dir_;
};

// The last progress line: the completion format, with the tree of the last
// entry out of the chain's trees.
std::string final_line_pattern(const std::string& tree) {
  // The rate varies from run to run and is matched loosely; the rest is literal, colour codes
  // included. The closing $ demands that nothing follows the padding, so a progress line printed
  // later would break the match. `tree` goes into the pattern unescaped, which is fine for values
  // like "2/2".
  return "\r \x1b\\[1;32m \\*{7} Progress: 100\\.0% \\| Rate: [0-9.]+k evt/s \\| Remain: 0s \\| "
         "Tree: " +
         tree + " \\*{7}   \x1b\\[0m         $";
}

// A missing -E is reported on standard output with status 1, unlike a missing -I, which is a
// command-line error with status 2. Standard output is compared whole, so the banner must not
// appear either.
TEST_F(QelEfficiencyProgram, WithoutEfficiencyFileSaysSoAndFails) {
  write_tree("run.root", plain_tree(3));
  const auto result = run({"-D", "exogam.txt", "-I", "run.root"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "Please use a valid Efficiency File\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "efficiency.csv"));
}

// Limit and first are text because they go straight onto the command line.
struct CountCase {
  const char* limit;
  const char* first;
  unsigned long total;  // announced and treated
  const char* tree;     // tree field of the final line
};

TEST_F(QelEfficiencyProgram, AnnouncesAndTreatsTheClampedNumberOfEntries) {
  // Two trees of 4 and 6 entries: 10 in the chain.
  write_tree("run1.root", plain_tree(4));
  write_tree("run2.root", plain_tree(6));
  // With 10 entries the expected total is the smaller of the limit and 10 - first, and a limit of
  // -1 or 0 means no limit. Limit 5 from entry 8 leaves 10 - 8 = 2. Limit 4 from 0 stops on the
  // last entry of the first tree, hence "1/2", while limit 5 from 3 ends on entry 7, in the
  // second.
  const CountCase cases[] = {
      {"-1", "0", 10, "2/2"},
      {"0", "0", 10, "2/2"},
      {"4", "0", 4, "1/2"},
      {"10", "0", 10, "2/2"},
      {"25", "0", 10, "2/2"},
      {"-1", "3", 7, "2/2"},
      {"5", "3", 5, "2/2"},
      {"5", "8", 2, "2/2"},
      // Past the end the reader stands on the last entry, so that nothing is read.
      {"-1", "10", 0, "2/2"},
      {"3", "12", 0, "2/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("limit ") + c.limit + ", first " + c.first);
    const auto result = run({"-E", "eff.txt", "-I", "run1.root", "-I", "run2.root", "-L", c.limit,
                             "-F", c.first, "-O", "out.csv"});
    // Stops here on failure, since out.csv might then still be the previous case's.
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string count_line = std::string(" Number of Event to be treated : ") +
                                   std::to_string(c.total) + " on chain SimulatedTree\n";
    // rfind with position 0 can match only at the start, so this is a starts-with test: nothing
    // may be printed before the banner or between it and the count.
    EXPECT_EQ(result.out.rfind(std::string(kBanner) + count_line, 0), 0u) << result.out;
    // A search, not a full match, because the banner and other progress lines come before the
    // final one.
    EXPECT_TRUE(std::regex_search(result.out, std::regex(final_line_pattern(c.tree))))
        << result.out;
    // Checks the work itself and not just the announcement: the entries found in the results must
    // add up to the announced number.
    EXPECT_EQ(entries_counted(read_csv(dir_.path() / "out.csv"), "Eff"), c.total);
  }
}

TEST_F(QelEfficiencyProgram, EmptyChainEndsWithACompletionLine) {
  write_tree("empty.root", kHeader);
  const auto result = run({"-E", "eff.txt", "-I", "empty.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find(" Number of Event to be treated : 0 on chain SimulatedTree\n"),
            std::string::npos);
  // No entry was loaded, so the tree field stays at 0 of 1. This differs from starting past the
  // end of a filled chain, where it shows the last tree.
  EXPECT_TRUE(std::regex_search(result.out, std::regex(final_line_pattern("0/1"))));
  EXPECT_EQ(entries_counted(read_csv(dir_.path() / "efficiency.csv"), "Eff"), 0u);
}

TEST_F(QelEfficiencyProgram, EmptyFilesAmongOthersLeaveTheCountWhole) {
  // Batch output often holds empty files; the first one empty once made the
  // chain's total overflow (ROOT adds the later counts onto an unknown first
  // one) and the run treated nothing. The trees still count every file.
  write_tree("a-empty.root", kHeader);
  write_tree("b.root", plain_tree(4));
  write_tree("c-empty.root", kHeader);
  write_tree("d.root", plain_tree(6));
  // The order matters: an empty file comes first, and another lies between the filled ones. The
  // expected count is 0 + 4 + 0 + 6 = 10.
  const auto result = run({"-E", "eff.txt", "-I", "a-empty.root", "-I", "b.root", "-I",
                           "c-empty.root", "-I", "d.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(" Number of Event to be treated : 10 on chain SimulatedTree\n"),
            std::string::npos)
      << result.out;
  // The last entry lies in the fourth file, so "4/4" shows that the two empty files keep their
  // places in the numbering.
  EXPECT_TRUE(std::regex_search(result.out, std::regex(final_line_pattern("4/4")))) << result.out;
  EXPECT_EQ(entries_counted(read_csv(dir_.path() / "efficiency.csv"), "Eff"), 10u);
}

TEST_F(QelEfficiencyProgram, APatternChainsEachMatchingFileWithItsOwnCount) {
  write_tree("run1.root", plain_tree(4));
  write_tree("run2.root", plain_tree(6));
  const auto result = run({"-E", "eff.txt", "-I", "run*.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find(" Number of Event to be treated : 10 on chain SimulatedTree\n"),
            std::string::npos);
  // "2/2" shows that the one pattern became two trees of the chain, and 4 + 6 = 10 that neither
  // file's entries were lost.
  EXPECT_TRUE(std::regex_search(result.out, std::regex(final_line_pattern("2/2"))));
  EXPECT_EQ(entries_counted(read_csv(dir_.path() / "efficiency.csv"), "Eff"), 10u);
}

TEST_F(QelEfficiencyProgram, NamesTheChainAfterTheTreeOption) {
  // The third argument names the tree inside the file; it has to agree with -T below, or the
  // program would find no tree to read.
  write_tree("run.root", plain_tree(2), {"GammaTree"});
  const auto result = run({"-E", "eff.txt", "-I", "run.root", "-T", "GammaTree"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find(" Number of Event to be treated : 2 on chain GammaTree\n"),
            std::string::npos);
}

TEST_F(QelEfficiencyProgram, WritesEfficienciesWithClopperPearsonIntervals) {
  write_tree("run.root", counted_tree());
  const auto result = run({"-D", "exogam.txt", "-E", "eff.txt", "-I", "run.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = read_csv(dir_.path() / "efficiency.csv");
  // Must hold before rows[0] is read.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (CsvRow{"name", "flange", "bin_low", "bin_high", "total", "passed",
                             "efficiency", "error_low", "error_high", "x_mean", "x_mean_passed"}));

  // Independent figures: the binomial tail equal to (1 - 0.6827) / 2.
  struct Expected {
    const char* flange;
    const char* bin_low;
    unsigned long total, passed;
    double efficiency, lower, upper;
  };
  // Three cases that check each other. For 0 passed of 10 the upper bound solves (1 - p)^10 =
  // 0.15865, which gives p = 0.168149. For 10 of 10 the interval is the mirror image, 1 - 0.168149
  // = 0.831851. For 5 of 10 the bounds lie evenly around 0.5. In the bin at 20 the five passed
  // entries belong to flange 3, so flange 7 has none there but the same total of 10.
  const Expected expected[] = {
      {"all", "0", 10, 0, 0.0, 0.0, 0.168149},       {"all", "10", 10, 10, 1.0, 0.831851, 1.0},
      {"all", "20", 10, 5, 0.5, 0.304818, 0.695182}, {"3", "20", 10, 5, 0.5, 0.304818, 0.695182},
      {"7", "20", 10, 0, 0.0, 0.0, 0.168149},        {"7", "10", 10, 10, 1.0, 0.831851, 1.0},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string("flange ") + e.flange + ", bin " + e.bin_low);
    const CsvRow* row = find_row(rows, "Eff", e.flange, e.bin_low);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::stoul((*row)[4]), e.total);
    EXPECT_EQ(std::stoul((*row)[5]), e.passed);
    const double efficiency = std::stod((*row)[6]);
    EXPECT_DOUBLE_EQ(efficiency, e.efficiency);
    // The columns hold distances from the efficiency and not the bounds, so the bounds are rebuilt
    // before comparing. The expected figures are rounded to six decimals, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(efficiency - std::stod((*row)[7]), e.lower, 2e-5);
    EXPECT_NEAR(efficiency + std::stod((*row)[8]), e.upper, 2e-5);
  }
}

// An efficiency named like another's ROOT object (its TEfficiency "Eff_total"
// beside Eff's TH1D "Eff_total") is refused for ROOT results, which would
// hold two objects of one name; the CSV has no such names and is written.
TEST_F(QelEfficiencyProgram, RefusesRootResultsWhereTwoObjectsWouldShareAName) {
  write_tree("run.root", counted_tree());
  // The three suffixes that an efficiency's own ROOT objects take; a second efficiency bearing one
  // of these full names collides with Eff's object.
  for (const char* other : {"Eff_total", "Eff_passed", "Eff_eff"}) {
    SCOPED_TRACE(other);
    // The colliding efficiency stands on the second line, which is the line the message must name.
    dir_.write("two.txt", std::string("Efficiency Eff Energy 3 0 30 FullEnergy\nEfficiency ") +
                              other + " Energy 3 0 30 FullEnergy\n");
    auto result = run({"-D", "exogam.txt", "-E", "two.txt", "-I", "run.root", "-O", "r.root"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find(std::string("qelefficiency: two.txt:2: efficiency '") + other +
                              "' would write an object '" + other +
                              "' in r.root, as efficiency 'Eff' does: rename one of them\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "r.root"));
    // Refused before the pass, and by --check, as a results file that cannot be written is.
    EXPECT_EQ(result.out.find("Starting Efficiency"), std::string::npos) << result.out;
    // Here the ROOT file is asked for by --root-output next to the CSV, so the refusal must cover
    // that way of requesting it as well as a .root name after -O.
    result = run({"-D", "exogam.txt", "-E", "two.txt", "-I", "run.root", "--root-output", "r.root",
                  "--check"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("would write an object"), std::string::npos) << result.err;
    // The same two efficiencies with CSV output alone: the clash concerns ROOT object names, so
    // this run must succeed.
    result = run({"-D", "exogam.txt", "-E", "two.txt", "-I", "run.root", "-O", "r.csv"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
  }
}

#ifdef READS_TEXT_TREES
// Built only where the program is configured to read text trees; elsewhere the option would have
// no reader for run.txt.
TEST_F(QelEfficiencyProgram, ChainsATextTreeWithARootFile) {
  // The same entries once as a text tree, once as a ROOT file: every count doubles.
  dir_.write("run.txt", counted_tree());
  write_tree("run.root", counted_tree());
  const auto result = run({"-D", "exogam.txt", "-E", "eff.txt", "-I", "run.txt", "-I", "run.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(" Number of Event to be treated : 60 on chain SimulatedTree\n"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(result.out, std::regex(final_line_pattern("2/2"))));
  const auto rows = read_csv(dir_.path() / "efficiency.csv");
  struct Expected {
    const char* flange;
    const char* bin_low;
    const char* total;
    const char* passed;
  };
  // One copy of the tree has 30 entries, ten per bin, so two give 60 and each bin's total becomes
  // 20. The counts are compared as text and must be printed as plain integers.
  const Expected expected[] = {{"all", "0", "20", "0"},   {"all", "10", "20", "20"},
                               {"all", "20", "20", "10"}, {"3", "20", "20", "10"},
                               {"7", "10", "20", "20"},   {"7", "20", "20", "0"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(std::string("flange ") + e.flange + ", bin " + e.bin_low);
    const CsvRow* row = find_row(rows, "Eff", e.flange, e.bin_low);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)[4], e.total);
    EXPECT_EQ((*row)[5], e.passed);
  }
}
#endif

TEST_F(QelEfficiencyProgram, FloatEnergiesAndBoolFlagsWithoutFlangeWarnOnceOnStandardError) {
  // Two files without Flange: one warning line for the run, naming the first.
  write_tree("run1.root", "Energy/F:FullEnergy/O\n5.5 1\n15.25 0\n");
  write_tree("run2.root", "Energy/F:FullEnergy/O\n25.75 1\n");
  // The detector list is given on purpose: without a Flange branch the program must drop the
  // per-flange rows by itself, though flanges 3 and 7 were asked for.
  const auto result =
      run({"-D", "exogam.txt", "-E", "eff.txt", "-I", "run1.root", "-I", "run2.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "qelefficiency: warning: run1.root: tree 'SimulatedTree' has no integer branch "
            "'Flange' (nor does 1 other file): the results are whole-array only\n");
  const auto rows = read_csv(dir_.path() / "efficiency.csv");
  // Five rows are the underflow, three bins and the overflow. Blocks for flanges 3 and 7 as well
  // would make it 1 + 15.
  EXPECT_EQ(rows.size(), 1u + 5);  // the header and the whole array's rows only
  // The flags in bin order: 5.5 passed, 15.25 did not, 25.75 did. This shows that float energies
  // and bool flags are read with their own types.
  const char* const passed[] = {"1", "0", "1"};
  const char* const bin_lows[] = {"0", "10", "20"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(bin_lows[i]);
    const CsvRow* row = find_row(rows, "Eff", "all", bin_lows[i]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)[4], "1");
    EXPECT_EQ((*row)[5], passed[i]);
  }
}

TEST_F(QelEfficiencyProgram, WarnsOnStandardErrorAndWritesTheSameResults) {
  // Energies in MeV: inside the fixtures' range [0, 30) (all in its first
  // bin), below the second efficiency's [100, 1600). Two passed entries were
  // seen by flange 0, which the detector list lacks.
  dir_.write("eff2.txt",
             "Efficiency Eff Energy 3 0 30 FullEnergy\n"
             "Efficiency High Energy 3 100 1600 FullEnergy\n");
  // Four entries, three of them passed, on flanges 3, 0 and 0. The entry on flange 7 did not pass,
  // so it plays no part in the warning about unlisted flanges.
  write_tree("run.root", std::string(kHeader) +
                             "0.1218 1 0 1 3\n0.3443 1 0 1 0\n1.408 1 0 1 0\n0.7789 1 0 0 7\n");
  const auto result = run({"-D", "exogam.txt", "-E", "eff2.txt", "-I", "run.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // The whole of standard error is compared, which also fixes the order: the efficiencies in file
  // order, then the detector list.
  EXPECT_EQ(result.err,
            "qelefficiency: warning: eff2.txt:1: efficiency 'Eff': all 4 entries fall in one "
            "bin, [0, 10), of its 3; Energy ranges from 0.1218 to 1.408: check the range and the "
            "unit of Energy (energies in MeV against a range in keV fall in the first bin or "
            "below it, keV against MeV in the overflow)\n"
            "qelefficiency: warning: eff2.txt:2: efficiency 'High': 4 of 4 entries fall outside "
            "its range [100, 1600) (underflow 4, overflow 0); Energy ranges from 0.1218 to "
            "1.408: check the range and the unit of Energy (energies in MeV against a range in "
            "keV fall in the first bin or below it, keV against MeV in the overflow)\n"
            "qelefficiency: warning: exogam.txt: 2 passed entries have a Flange value not in "
            "this list: 0 (2 entries); they count in the whole array's results but in no "
            "flange's (flanges are numbered 1 to 18: does the input number them otherwise?)\n");
  const auto rows = read_csv(dir_.path() / "efficiency.csv");
  const CsvRow* first_bin = find_row(rows, "Eff", "all", "0");
  ASSERT_NE(first_bin, nullptr);
  EXPECT_EQ((*first_bin)[4] + "/" + (*first_bin)[5], "4/3");
  const CsvRow* on_3 = find_row(rows, "Eff", "3", "0");
  ASSERT_NE(on_3, nullptr);
  // The total is still 4, since a flange's efficiency is taken over all entries; only the first
  // entry both passed and was seen by flange 3.
  EXPECT_EQ((*on_3)[4] + "/" + (*on_3)[5], "4/1");
  const CsvRow* underflow = find_row(rows, "High", "all", "-inf");
  ASSERT_NE(underflow, nullptr);
  // All energies lie below 100, so the entries are kept in the underflow row, passed ones
  // included, instead of being dropped.
  EXPECT_EQ((*underflow)[4] + "/" + (*underflow)[5], "4/3");
}

TEST_F(QelEfficiencyProgram, RefusesBadCommandLinesBeforeDoingAnything) {
  write_tree("run.root", plain_tree(2));
  // An unknown option, a limit that is no number, a negative first entry, no input at all, and an
  // option without its value. A first entry of -1 is refused although a limit of -1 is accepted.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"-E", "eff.txt", "-I", "run.root", "-L", "abc"},
      {"-E", "eff.txt", "-I", "run.root", "-F", "-1"},
      {"-E", "eff.txt"},
      {"-E", "eff.txt", "-I", "run.root", "-L"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const auto result = run(args);
    // Status 2 marks a command line that cannot be used; status 1 is for runs that fail on their
    // files or settings.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "efficiency.csv"));
  }
}

TEST_F(QelEfficiencyProgram, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    const auto result = run({flag});
    // These options succeed without any input or efficiency file.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(result.out.empty());
    EXPECT_EQ(result.err, "");
  }
}

// `message` is dereferenced to see whether it is empty, so it must be "" and not null where no
// error is expected.
struct ChainCountCase {
  const char* what;
  std::vector<std::string> args;
  int exit_status;
  const char* out;      // all of standard output
  const char* message;  // fragment of standard error; empty: nothing on it
};

TEST_F(QelEfficiencyProgram, CountPrintsTheChainsEntriesAndNothingElse) {
  write_tree("run1.root", plain_tree(4));
  write_tree("run2.root", plain_tree(6));
  write_tree("empty.root", kHeader);
  // The tree is named "events" so that it can join a chain with the real file under one -T.
  write_tree("events.root", plain_tree(4), {"events"});
#ifdef READS_TEXT_TREES
  dir_.write("run1.txt", plain_tree(4));
  dir_.write("commented.txt", std::string(kHeader) + "# a comment\n\n5 1 0 0 7\n\n25 1 0 1 3\n");
#endif
  // Only the path is built here; the file may be absent, and the loop passes over the cases that
  // name it.
  const std::string hzz = (testing_support::real_root_files() / "uproot-HZZ-zlib.root").string();
  // The mixed chains expect 2421 + 4 = 2425. The text tree joins under -T events though nothing in
  // it carries that name. The failing cases expect an empty standard output, so no partial count
  // may be printed when a later input is missing.
  const ChainCountCase cases[] = {
      {"trees", {"-I", "run1.root", "-I", "run2.root", "-I", "empty.root"}, 0, "10\n", ""},
      {"a pattern", {"-I", "run*.root"}, 0, "10\n", ""},
      // The count is the chain's: what a run would read from it is not asked.
      {"first and limit", {"-I", "run2.root", "-F", "2", "-L", "3"}, 0, "6\n", ""},
      {"settings files not read",
       {"-D", "none.txt", "-E", "none.txt", "-I", "run1.root"},
       0,
       "4\n",
       ""},
      {"ROOT file header", {"-T", "events", "-I", hzz}, 0, "2421\n", ""},
      {"real and written ROOT files",
       {"-T", "events", "-I", hzz, "-I", "events.root"},
       0,
       "2425\n",
       ""},
#ifdef READS_TEXT_TREES
      // Text trees: their comments and blank lines are no entries, and one
      // chain mixes them with ROOT files.
      {"comments and blank lines", {"-I", "commented.txt"}, 0, "2\n", ""},
      {"ROOT file and text tree", {"-T", "events", "-I", hzz, "-I", "run1.txt"}, 0, "2425\n", ""},
#endif
      {"missing input", {"-I", "run1.root", "-I", "none.txt"}, 1, "", "none.txt"},
      {"no such tree", {"-T", "nosuch", "-I", hzz}, 1, "", "holds no tree 'nosuch'"},
  };
  const bool real_files = testing_support::have_real_root_files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases are recognised by the path among their arguments, so a new case on the real file needs
    // no flag of its own.
    if (!real_files && std::find(c.args.begin(), c.args.end(), hzz) != c.args.end()) continue;
    auto args = c.args;
    args.push_back("--count");
    const auto result = run(args);
    EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (*c.message == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(own_messages(result.err).rfind("qelefficiency: ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "efficiency.csv"));
  }
  // The other cases ran; those on a real file are reported skipped.
  SKIP_WITHOUT_REAL_ROOT_FILES();
}

// `args` must hold exactly one option and its value, because the loop reads args[0] and args[1] to
// override a default.
struct BadInputCase {
  const char* what;
  const char* file;      // written before the run ...
  const char* contents;  // ... with these contents (nullptr: not written)
  std::vector<std::string> args;
  const char* message;  // fragment of the error on standard error
  bool tree = false;    // the contents are a tree fixture, written as a ROOT file
};

TEST_F(QelEfficiencyProgram, BadInputFailsWithFileAndLineAndKeepsEarlierResults) {
  const std::string good = counted_tree();
  const BadInputCase cases[] = {
      {"missing detector file", nullptr, nullptr, {"-D", "none.txt"}, "none.txt"},
      {"flange out of range",
       "bad-exogam.txt",
       "Exogam Flange 3 Distance 147\nExogam Flange 19 Distance 147\n",
       {"-D", "bad-exogam.txt"},
       "bad-exogam.txt:2"},
      {"flange twice",
       "bad-exogam.txt",
       "Exogam Flange 3 Distance 147\n\nExogam Flange 3 Distance 140\n",
       {"-D", "bad-exogam.txt"},
       "bad-exogam.txt:3"},
      {"missing efficiency file", nullptr, nullptr, {"-E", "none.txt"}, "none.txt"},
      {"no bins",
       "bad-eff.txt",
       "# heading\nEfficiency Eff Energy 0 0 30 FullEnergy\n",
       {"-E", "bad-eff.txt"},
       "bad-eff.txt:2"},
      {"missing input", nullptr, nullptr, {"-I", "none.root"}, "none.root"},
#ifdef READS_TEXT_TREES
      {"short row of a text tree",
       "bad-run.txt",
       "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n5 1 0 0 7\n5 1 0\n",
       {"-I", "bad-run.txt"},
       "bad-run.txt:3"},
#endif
      {"missing branch",
       "bad-run.root",
       "Theta/D:Phi/D:FullEnergy/I:Flange/I\n1 0 0 7\n",
       {"-I", "bad-run.root"},
       "Energy",
       true},
      {"no tree", "bad-run.root", "", {"-I", "bad-run.root"}, "bad-run.root"},
  };
  write_tree("run.root", good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that finding this text afterwards proves that the failed run
    // neither replaced nor truncated the file.
    dir_.write("efficiency.csv", "earlier results\n");
    if (c.file != nullptr && c.tree) write_tree(c.file, c.contents);
    // The "no tree" case comes this way too: its file is named .root but is written as plain empty
    // contents, not as a tree fixture.
    if (c.file != nullptr && !c.tree) dir_.write(c.file, c.contents);
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt", "-I", "run.root"};
    // A case's own option replaces the default one.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
      // The defaults are option and value pairs, hence the step of two. A case of -E none.txt
      // turns them into -D exogam.txt -E none.txt -I run.root, leaving a single fault in an
      // otherwise good command line.
      if (args[i] == c.args[0]) args[i + 1] = c.args[1];
    }
    const auto result = run(args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(own_messages(result.err).rfind("qelefficiency: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(read_file(dir_.path() / "efficiency.csv"), "earlier results\n");
    // The whole folder is listed, so a temporary or half-written results file left behind by the
    // failed run would show up as an extra name.
    std::vector<std::string> expected = {"efficiency.csv", "eff.txt", "exogam.txt", "run.root"};
    if (c.file != nullptr) expected.push_back(c.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_contents(), expected);
    // Removed so that the next case's listing holds just its own file.
    if (c.file != nullptr) std::filesystem::remove(dir_.path() / c.file);
  }
}

}  // namespace
