#include <gtest/gtest.h>

#include <TChain.h>

#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "DetectorManager.h"
#include "Errors.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"
#include "RunSettings.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_tree;

constexpr const char* kBranches = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";

// One row of the fixtures' tree: energy, full-energy flag and flange (angles do not matter here).
std::string row(double energy, int full_energy, int flange) {
  std::ostringstream out;
  out << energy << " 1.0 0.5 " << full_energy << " " << flange << "\n";
  return out.str();
}

// Three bins over [0, 150): 0 of 10 in the first, 10 of 10 in the second (4 on
// flange 1, 6 on flange 2), 5 of 10 in the third (all on flange 2); one passed
// entry below the range (flange 1) and one failed entry above it.
std::string known_counts_rows() {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += row(10 + i, 0, 1);
  for (int i = 0; i < 10; ++i) rows += row(60 + i, 1, i < 4 ? 1 : 2);
  for (int i = 0; i < 10; ++i) rows += row(110 + i, i % 2, 2);
  rows += row(-5, 1, 1);
  rows += row(200, 0, 2);
  return rows;
}

class DetectorManagerTest : public ::testing::Test {
 protected:
  // A pass with the fixture's efficiency file over `inputs` from entry
  // `first`, with the detector list `detectors` (none when empty), into the
  // fixture's results file; returns the number of entries counted.
  std::uint64_t run(std::vector<std::string> inputs, const std::string& detectors = "",
                    int first = 0) {
    qel::RunSettings settings;
    settings.EfficiencyFile = efficiency;
    settings.ConfigurationFile = detectors;
    settings.InputFiles = std::move(inputs);
    settings.FirstEntry = first;
    RootInput input;
    RootOutput results(output);
    RootHistogramsCalib histograms("Efficiency");
    QelL::DetectorManager manager(settings, input, results, histograms);
    return manager.RunPass();
  }

  // The message of the error that the pass throws.
  std::string error_of_run(std::vector<std::string> inputs) {
    try {
      run(std::move(inputs));
    } catch (const std::exception& error) {
      // qel::Error from the checks before the first entry; the reader's own
      // error for a malformed row, which is found when the row is read.
      return error.what();
    }
    ADD_FAILURE() << "the run succeeded";
    return "";
  }

  std::vector<std::vector<std::string>> results_csv() const {
    return testing_support::csv_rows(read_file(output));
  }

  TempDir dir;
  const std::string efficiency = dir.write("eff.txt", "Efficiency FE Energy 3 0 150 FullEnergy\n");
  const std::string exogam =
      dir.write("exogam.txt", "Exogam Flange 1 Distance 147\nExogam Flange 2 Distance 147\n");
  const std::string output = (dir.path() / "results.csv").string();
};

TEST_F(DetectorManagerTest, KnownCountsGiveKnownResultsPerBinAndFlange) {
  const auto input = write_tree(dir, "sample.root", std::string(kBranches) + known_counts_rows());
  EXPECT_EQ(run({input.string()}, exogam), 32u);

  const auto csv = results_csv();
  ASSERT_EQ(csv.size(), 1u + 3 * 5);  // header, then (all, 1, 2) x (under, 3 bins, over)
  EXPECT_EQ(read_file(output).substr(0, read_file(output).find('\n')),
            "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
            "x_mean_passed");
  // The means: of the energies 10..19, 60..69 (60..63 on flange 1, 64..69 on
  // flange 2) and 110..119 (the odd ones passed, all on flange 2).
  struct Expected {
    const char *flange, *low, *high, *total, *passed, *efficiency, *mean, *mean_passed;
  };
  const Expected expected[] = {
      {"all", "-inf", "0", "1", "1", "1", "", ""},
      {"all", "0", "50", "10", "0", "0", "14.5", ""},
      {"all", "50", "100", "10", "10", "1", "64.5", "64.5"},
      {"all", "100", "150", "10", "5", "0.5", "114.5", "115"},
      {"all", "150", "inf", "1", "0", "0", "", ""},
      {"1", "-inf", "0", "1", "1", "1", "", ""},
      {"1", "0", "50", "10", "0", "0", "14.5", ""},
      {"1", "50", "100", "10", "4", "0.4", "64.5", "61.5"},
      {"1", "100", "150", "10", "0", "0", "114.5", ""},
      {"1", "150", "inf", "1", "0", "0", "", ""},
      {"2", "-inf", "0", "1", "0", "0", "", ""},
      {"2", "0", "50", "10", "0", "0", "14.5", ""},
      {"2", "50", "100", "10", "6", "0.6", "64.5", "66.5"},
      {"2", "100", "150", "10", "5", "0.5", "114.5", "115"},
      {"2", "150", "inf", "1", "0", "0", "", ""},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& r = csv[i + 1];
    const auto& e = expected[i];
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], "FE");
    EXPECT_EQ(r[1], e.flange);
    EXPECT_EQ(r[2], e.low);
    EXPECT_EQ(r[3], e.high);
    EXPECT_EQ(r[4], e.total);
    EXPECT_EQ(r[5], e.passed);
    EXPECT_EQ(r[6], e.efficiency);
    EXPECT_EQ(r[9], e.mean);
    EXPECT_EQ(r[10], e.mean_passed);
  }
  // 0 of 10, 10 of 10 and 5 of 10 at 68.27 %: [0, 0.168149], [0.831851, 1],
  // [0.304818, 0.695182] (from the binomial tails, see ClopperPearsonTest).
  EXPECT_EQ(csv[2][7], "0");
  EXPECT_NEAR(std::stod(csv[2][8]), 0.168149, 1e-6);
  EXPECT_NEAR(std::stod(csv[3][7]), 1 - 0.831851, 1e-6);
  EXPECT_EQ(csv[3][8], "0");
  EXPECT_NEAR(std::stod(csv[4][7]), 0.5 - 0.304818, 1e-6);
  EXPECT_NEAR(std::stod(csv[4][8]), 0.695182 - 0.5, 1e-6);
}

TEST_F(DetectorManagerTest, ChainOfFilesFromFirstEntryCountsTheRestOnly) {
  // Entries 0-1 in the first file, 2-4 in the second; entries from 1 on are treated.
  const auto a = write_tree(dir, "a.root", std::string(kBranches) + row(10, 1, 1) + row(60, 1, 1));
  const auto b = write_tree(
      dir, "b.root", std::string(kBranches) + row(60, 0, 1) + row(110, 1, 1) + row(110, 1, 2));
  EXPECT_EQ(run({a.string(), b.string()}, "", 1), 4u);
  const auto csv = results_csv();
  ASSERT_EQ(csv.size(), 6u);  // whole array only: no detector list
  EXPECT_EQ(csv[2][4] + "/" + csv[2][5], "0/0");
  EXPECT_EQ(csv[2][6], "");  // an empty bin has no value
  EXPECT_EQ(csv[2][7], "");
  EXPECT_EQ(csv[3][4] + "/" + csv[3][5], "2/1");
  EXPECT_EQ(csv[4][4] + "/" + csv[4][5], "2/2");
}

TEST_F(DetectorManagerTest, EmptyFilesAnywhereInTheChainLeaveEveryEntryCounted) {
  // [empty, 2 entries, empty, 3 entries]: 5 entries, each in its bin.
  const auto empty1 = write_tree(dir, "empty1.root", kBranches);
  const auto a = write_tree(dir, "a.root", std::string(kBranches) + row(10, 1, 1) + row(60, 0, 2));
  const auto empty2 = write_tree(dir, "empty2.root", kBranches);
  const auto b = write_tree(
      dir, "b.root", std::string(kBranches) + row(60, 1, 1) + row(110, 1, 2) + row(-5, 0, 1));
  EXPECT_EQ(run({empty1.string(), a.string(), empty2.string(), b.string()}), 5u);
  const auto csv = results_csv();
  ASSERT_EQ(csv.size(), 6u);
  const char* const counts[] = {"1/0", "1/1", "2/1", "1/1", "0/0"};  // under, 3 bins, over
  for (std::size_t i = 0; i < std::size(counts); ++i)
    EXPECT_EQ(csv[i + 1][4] + "/" + csv[i + 1][5], counts[i]) << "row " << i + 1;
}

TEST_F(DetectorManagerTest, FirstEntryPastTheEndTreatsNothing) {
  const auto input = write_tree(dir, "sample.root", std::string(kBranches) + row(10, 1, 1));
  EXPECT_EQ(run({input.string()}, "", 5), 0u);
  EXPECT_EQ(results_csv()[2][4], "0");
}

TEST_F(DetectorManagerTest, WithoutFlangeBranchResultsAreWholeArrayOnly) {
  const auto input = write_tree(dir, "sample.root", "Energy/D:FullEnergy/I\n10 1\n60 0\n");
  EXPECT_EQ(run({input.string()}, exogam), 2u);
  const auto csv = results_csv();
  ASSERT_EQ(csv.size(), 6u);
  for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(csv[i][1], "all");
}

TEST_F(DetectorManagerTest, BadInputFailsTheRunAndWritesNothing) {
  enum class Form { missing, bytes, tree };  // the file: not written, `text` as is, or its tree
  struct Case {
    const char* file;
    Form form;
    const char* text;
    std::string fragment;
  };
  const Case cases[] = {
      {"missing.root", Form::missing, "", ": cannot open the input file: "},
      {"empty.root", Form::bytes, "", "empty.root: the file is empty (0 bytes)"},
      {"noenergy.root", Form::tree, "Theta/D:FullEnergy/I\n1.0 1\n",
       "noenergy.root: tree 'SimulatedTree': branch 'Energy' (asked for by " + efficiency +
           ":1) is missing"},
      {"floatpassed.root", Form::tree, "Energy/D:FullEnergy/F\n1.0 1\n",
       "floatpassed.root: tree 'SimulatedTree': branch 'FullEnergy' (asked for by " + efficiency +
           ":1) is Float_t; a passed branch must be of an integer type or Bool_t"},
      {"nopassed.root", Form::tree, "Energy/D\n1.0\n", "branch 'FullEnergy' (asked for by"},
#ifdef READS_TEXT_TREES
      // A malformed row of a text tree, named by its line.
      {"shortrow.txt", Form::bytes, "Energy/D:FullEnergy/I\n1.0 1\n2.0\n", "shortrow.txt:3:"},
      {"badint.txt", Form::bytes, "Energy/D:FullEnergy/I\n1.0 1\n2.0 yes\n", "badint.txt:3:"},
#endif
  };
  const auto good = write_tree(dir, "good.root", std::string(kBranches) + row(10, 1, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = dir.path() / c.file;
    if (c.form == Form::bytes) dir.write(c.file, c.text);
    if (c.form == Form::tree) write_tree(dir, c.file, c.text);
    const auto message = error_of_run({good.string(), path.string()});
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST_F(DetectorManagerTest, EmptyDetectorSettingMeansNoDetectorList) {
  QelL::DetectorManager manager;
  EXPECT_NO_THROW(manager.ReadConfigurationFile(""));
  EXPECT_THROW(manager.ReadConfigurationFile((dir.path() / "none.txt").string()), qel::Error);
}

// The driver's manager works with the singletons: made on first use, the
// first call's argument kept, released by Destroy(), which may come before any
// use and twice.
TEST_F(DetectorManagerTest, SingletonsAreMadeOnFirstUseAndReleasedByDestroy) {
  RootHistogramsCalib::Destroy();  // never made: nothing to release
  RootHistogramsCalib* histograms = RootHistogramsCalib::getInstance("Calib");
  EXPECT_EQ(RootHistogramsCalib::getInstance("Other"), histograms);
  EXPECT_EQ(histograms->GetName(), "Calib");
  RootHistogramsCalib::Destroy();
  RootHistogramsCalib::Destroy();
  EXPECT_EQ(RootHistogramsCalib::getInstance("")->GetName(), "Efficiency");
  RootHistogramsCalib::Destroy();

  RootInput* input = RootInput::getInstance("configFile");
  EXPECT_EQ(RootInput::getInstance("another"), input);  // the argument is not used
  EXPECT_EQ(input->GetChain(), nullptr);                // nothing opened yet
  RootInput::Destroy();

  // Destroy() removes the temporary file of a results file never written.
  RootOutput::getInstance(output)->Open();
  EXPECT_EQ(RootOutput::getInstance("other.csv")->GetFileName(), output);
  const auto entries = [this] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  };
  EXPECT_EQ(entries(), 3u);  // eff.txt, exogam.txt and the temporary file
  RootOutput::Destroy();
  EXPECT_EQ(entries(), 2u);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
