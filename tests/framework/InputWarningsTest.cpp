// The warnings about results that are right but probably not what was meant:
// an efficiency whose entries fall mostly outside its range, and passed entries
// whose Flange value the detector list does not list. The results stay the
// same; only a line on the warning stream is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "DetectorManager.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"
#include "RunSettings.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// run() writes the tree and the efficiency file into the test's own folder and does a complete
// pass; counts() then reads the results file that pass left. So counts() only means something
// after run(), and a second run() in the same test uses the same file names again.
class InputWarningsTest : public ::testing::Test {
 protected:
  // A pass over the tree `tree` with the efficiency lines `efficiencies` and,
  // when `detectors`, flanges 1 and 2 listed; returns what was warned.
  std::string run(const std::string& tree, const std::string& efficiencies,
                  bool detectors = false) {
    qel::RunSettings settings;
    settings.EfficiencyFile = dir.write("eff.txt", efficiencies).string();
    // Without the detector list the setting stays empty, which is also its default, and the tests
    // that leave it so expect no Flange warning.
    settings.ConfigurationFile = detectors ? exogam : "";
    settings.InputFiles = {testing_support::write_tree(dir, "in.root", tree).string()};
    std::ostringstream warnings;
    RootInput input;
    RootOutput results(output);
    RootHistogramsCalib histograms("Efficiency");
    QelL::DetectorManager manager(settings, input, results, histograms);
    // Set before RunPass(), so that what the pass warns about ends up in the returned string.
    manager.SetWarningStream(warnings);
    manager.RunPass();
    return warnings.str();
  }

  // "total/passed" of each row of efficiency `name` for `flange`.
  std::vector<std::string> counts(const std::string& name, const std::string& flange) const {
    std::vector<std::string> found;
    // Fields 4 and 5 are the total and passed columns. Rows keep the file's order, which for one
    // variable is underflow, the bins upwards, then overflow; a row too short to hold both counts
    // is passed over.
    for (const auto& f : testing_support::csv_rows(read_file(output)))
      if (f.size() >= 6 && f[0] == name && f[1] == flange) found.push_back(f[4] + "/" + f[5]);
    return found;
  }

  // Must stay the first member: the paths below are built from it in declaration order, and exogam
  // even writes its file while being initialised.
  TempDir dir;
  // The same path that run() writes to, so a test can spell out the file name a warning begins
  // with.
  const std::string eff = (dir.path() / "eff.txt").string();
  const std::string exogam =
      dir.write("exogam.txt", "Exogam Flange 1 Distance 147\nExogam Flange 2 Distance 147\n")
          .string();
  const std::string output = (dir.path() / "results.csv").string();
};

using Counts = std::vector<std::string>;

// Follows directly on the list of values and ends the line, hence the leading colon and the final
// newline. The test with two variables cuts both off to place the same text inside a longer
// message.
constexpr const char* kUnitAdvice =
    ": check the range and the unit of Energy (energies in MeV against a range in keV fall in "
    "the first bin or below it, keV against MeV in the overflow)\n";

TEST_F(InputWarningsTest, MostEntriesOutsideTheRangeAreWarnedAboutWithCountsAndValues) {
  struct Case {
    const char* what;
    const char* energies;  // one entry each, all passed
    const char* efficiency;
    std::string warning;  // after "qelefficiency: warning: eff.txt:1: efficiency 'E': "
    Counts counts;        // underflow, 2 bins, overflow
  };
  // In the first case the bins are [100, 800) and [800, 1500): 0.1218, 0.3443 and 1.408 fall below
  // 100 and 150 lands in the first bin, so 3 of 4 are outside, more than half. Two outside of four
  // stay silent. Entries inside the range are still warned about when they all share one of
  // several bins, unless they all have the same value or the efficiency has a single bin.
  const Case cases[] = {
      {"MeV against keV",
       "0.1218 0.3443 1.408 150",
       "Efficiency E Energy 2 100 1500 P",
       "3 of 4 entries fall outside its range [100, 1500) (underflow 3, overflow 0); Energy "
       "ranges from 0.1218 to 150",
       {"3/3", "1/1", "0/0", "0/0"}},
      {"keV against MeV",
       "121.78 0.5 1408 344.28",
       "Efficiency E Energy 2 0 1.5 P",
       "3 of 4 entries fall outside its range [0, 1.5) (underflow 0, overflow 3); Energy ranges "
       "from 0.5 to 1408",
       {"0/0", "1/1", "0/0", "3/3"}},
      {"both sides",
       "-1 5 7 0.5",
       "Efficiency E Energy 2 0 2 P",
       "3 of 4 entries fall outside its range [0, 2) (underflow 1, overflow 2); Energy ranges from "
       "-1 to 7",
       {"1/1", "1/1", "0/0", "2/2"}},
      {"half outside is not more than half",
       "-1 5 0.5 1.5",
       "Efficiency E Energy 2 0 2 P",
       "",
       {"1/1", "1/1", "1/1", "1/1"}},
      {"MeV against keV from 0: one bin",
       "0.1218 0.3443 1.408",
       "Efficiency E Energy 2 0 1500 P",
       "all 3 entries fall in one bin, [0, 750), of its 2; Energy ranges from 0.1218 to 1.408",
       {"0/0", "3/3", "0/0", "0/0"}},
      {"one value throughout: a line source",
       "661.7 661.7 661.7",
       "Efficiency E Energy 2 0 1500 P",
       "",
       {"0/0", "3/3", "0/0", "0/0"}},
      {"one bin that is the whole range",
       "0.1 0.9",
       "Efficiency E Energy 1 0 1500 P",
       "",
       {"0/0", "2/2", "0/0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tree = "Energy/D:P/I\n";
    std::istringstream energies(c.energies);
    // Every entry gets P = 1, so total and passed agree in each row of the expected counts.
    for (std::string energy; energies >> energy;) tree += energy + " 1\n";
    // The efficiency is the only line of its file, hence the 1 after the file name. An empty
    // expectation means the stream must stay wholly empty, not merely lack this text.
    const std::string expected =
        c.warning.empty()
            ? ""
            : "qelefficiency: warning: " + eff + ":1: efficiency 'E': " + c.warning + kUnitAdvice;
    EXPECT_EQ(run(tree, std::string(c.efficiency) + "\n"), expected);
    // The warning must not change the results: entries outside the range are still counted in the
    // underflow and overflow rows.
    EXPECT_EQ(counts("E", "all"), c.counts);
  }
}

TEST_F(InputWarningsTest, MostEntriesOutsideEitherRangeOfTwoVariablesAreWarnedAbout) {
  struct Case {
    const char* what;
    const char* entries;  // "energy theta" pairs, all passed
    std::string warning;  // after "qelefficiency: warning: eff.txt:1: efficiency 'M': "
  };
  // kUnitAdvice's text, after a semicolon: more of the warning follows.
  const std::string x_advice =
      "; " + std::string(kUnitAdvice).substr(2, std::strlen(kUnitAdvice) - 3);
  // Each variable is judged by itself. In the first case the energies 100 to 400 are all in range,
  // 100 being the included lower edge, while the angles 30, 60 and 120 lie above 3.2 and only 2
  // fits. When both variables are off, one line carries both parts, x first. The unit advice about
  // energies goes with Energy; Theta gets the shorter advice.
  const Case cases[] = {
      {"angles in degrees against radians", "100 30 200 60 300 120 400 2",
       "3 of 4 entries fall outside its y range [0, 3.2) (underflow 0, overflow 3); check the "
       "range and the unit of Theta"},
      {"both variables", "0.1 30 0.2 60 0.3 120 400 2",
       "3 of 4 entries fall outside its x range [100, 1500) (underflow 3, overflow 0)" + x_advice +
           "; and 3 of 4 entries fall outside its y range [0, 3.2) (underflow 0, overflow 3); "
           "check the range and the unit of Theta"},
      {"half outside is not more than half", "200 30 300 60 400 1 500 2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tree = "Energy/D:Theta/D:P/I\n";
    std::istringstream values(c.entries);
    for (std::string energy, theta; values >> energy >> theta;)
      tree += energy + " " + theta + " 1\n";
    const std::string expected = c.warning.empty() ? ""
                                                   : "qelefficiency: warning: " + eff +
                                                         ":1: efficiency 'M': " + c.warning + "\n";
    EXPECT_EQ(run(tree, "Efficiency2D M Energy 2 100 1500 Theta 2 0 3.2 P\n"), expected);
  }
}

TEST_F(InputWarningsTest, EachEfficiencyIsJudgedOnItsOwnAndNamedByItsLine) {
  // The same energies in range for the second efficiency only.
  const std::string tree = "Energy/D:P/I\n0.2 1\n0.7 0\n1.2 1\n";
  // Fine has bins of 0.5, so 0.2, 0.7 and 1.2 lie in three different bins and nothing is said. For
  // Coarse all three are below 100. The entry that did not pass, 0.7, counts as well: the warning
  // says 3 of 3, although only two passed.
  EXPECT_EQ(run(tree, "Efficiency Fine Energy 3 0 1.5 P\nEfficiency Coarse Energy 3 100 1500 P\n"),
            "qelefficiency: warning: " + eff +
                ":2: efficiency 'Coarse': 3 of 3 entries fall outside its range [100, 1500) "
                "(underflow 3, overflow 0); Energy ranges from 0.2 to 1.2" +
                kUnitAdvice);
}

TEST_F(InputWarningsTest, PassedEntriesOfUnlistedFlangesAreWarnedAboutByValue) {
  struct Case {
    const char* what;
    std::vector<int> flanges;  // of the passed entries; one failed entry on flange 0 follows
    std::string values;        // the warning's list; empty: no warning
    unsigned passed;           // entries named by the warning
  };
  // Second case: flange 0 occurs three times, 19 twice, 3 and 5 once each, and 1 is listed, which
  // makes 3 + 2 + 1 + 1 = 7 passed entries. The tie between 3 and 5 goes to the smaller value;
  // three values are named and the 5 is left to "1 entry of other values".
  const Case cases[] = {
      {"a detector numbered from 0", {0, 1, 0, 2, 0}, "0 (3 entries)", 3},
      {"the most frequent first, then by value",
       {19, 0, 5, 19, 0, 3, 0, 1},
       "0 (3 entries), 19 (2), 3 (1) and 1 entry of other values",
       7},
      {"listed flanges only", {1, 2, 2}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tree = "Energy/D:P/I:Flange/I\n";
    for (const int flange : c.flanges) tree += "0.5 1 " + std::to_string(flange) + "\n";
    tree += "0.5 0 0\n";  // failed: in every block's total, so nothing is lost
    const std::string expected =
        c.values.empty() ? ""
                         : "qelefficiency: warning: " + exogam + ": " + std::to_string(c.passed) +
                               " passed entries have a Flange value not in this list: " + c.values +
                               "; they count in the whole array's results but in no flange's "
                               "(flanges are numbered 1 to 18: does the input number them "
                               "otherwise?)\n";
    EXPECT_EQ(run(tree, "Efficiency E Energy 2 0 2 P\n", true), expected);
    // The passed entries plus the failed one added above.
    const std::string total = std::to_string(c.flanges.size() + 1);
    EXPECT_EQ(counts("E", "all"),
              (Counts{"0/0", total + "/" + std::to_string(c.flanges.size()), "0/0", "0/0"}));
    const auto on_flange_1 = std::count(c.flanges.begin(), c.flanges.end(), 1);
    // A flange's total is that of the whole array, and only its passed count depends on the Flange
    // value. For the first case the whole array has 6/5 and flange 1 has 6/1, all in the bin [0,
    // 1) that holds 0.5.
    EXPECT_EQ(counts("E", "1"),
              (Counts{"0/0", total + "/" + std::to_string(on_flange_1), "0/0", "0/0"}));
  }
}

}  // namespace
