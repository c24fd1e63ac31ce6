// qelefficiency on a real ROOT file with integer branches standing for the
// flange (--flange, a bare branch or an expression) and the crystal
// (--crystal): every block of the results holds the counts worked out here
// from the values listed in expected/.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CsvText.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using Entry = std::map<std::string, double>;

constexpr int kBins = 8;  // MET_px over [-128, 128): 32 GeV bins

struct Counts {
  std::array<unsigned long, kBins + 2> total{}, passed{};
};

struct SettingCase {
  const char* name;
  const char* flange;  // --flange
  std::function<double(const Entry&)> flange_value;
};

std::ostream& operator<<(std::ostream& out, const SettingCase& c) {
  return out << c.name;
}

class FlangeSettingOnRootFiles : public ::testing::TestWithParam<SettingCase> {};

TEST_P(FlangeSettingOnRootFiles, CountsEachFlangeAndCrystalAsTheValuesSay) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const SettingCase& c = GetParam();
  const auto part = root_files::load_expected("uproot-HZZ-zlib.events.json");
  std::vector<Entry> entries(static_cast<std::size_t>(part.entries));
  for (const char* branch : {"NJet", "NMuon", "MET_px", "triggerIsoMu24"}) {
    const auto& values = part.branches.at(branch).at("values");
    ASSERT_EQ(values.size(), entries.size()) << branch;
    for (std::size_t i = 0; i < entries.size(); ++i)
      entries[i][branch] = root_files::as_double(values[i]);
  }
  const std::vector<std::string> listed = {"1", "2", "3", "4"};
  std::map<std::string, Counts> expected;  // "all", "2", "2/1" (flange 2, crystal 1)
  unsigned long no_crystal = 0;
  for (const Entry& e : entries) {
    const double x = e.at("MET_px");
    const std::size_t slot = x < -128   ? 0
                             : x >= 128 ? kBins + 1
                                        : 1 + static_cast<std::size_t>((x + 128) / 32);
    const bool passed = e.at("triggerIsoMu24") != 0;
    expected["all"].total[slot] += 1;
    for (const auto& f : listed) {
      expected[f].total[slot] += 1;
      for (int crystal = 0; crystal < 4; ++crystal)
        expected[f + "/" + std::to_string(crystal)].total[slot] += 1;
    }
    if (!passed) continue;
    expected["all"].passed[slot] += 1;
    const double flange = c.flange_value(e);
    if (!(flange >= 1 && flange <= 4)) continue;
    const double crystal = e.at("NMuon");
    if (crystal > 3) {
      ++no_crystal;
      continue;
    }
    const std::string f = std::to_string(static_cast<int>(flange));
    expected[f].passed[slot] += 1;
    expected[f + "/" + std::to_string(static_cast<int>(crystal))].passed[slot] += 1;
  }

  testing_support::TempDir dir;
  dir.write("exogam.txt",
            "Exogam Flange 1 Distance 147\nExogam Flange 2 Distance 147\n"
            "Exogam Flange 3 Distance 147\nExogam Flange 4 Distance 147\n");
  dir.write("eff.txt", "Efficiency Eff MET_px 8 -128 128 triggerIsoMu24\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PATH,
      {"-D", "exogam.txt", "-E", "eff.txt", "-T", part.tree, "-I", part.file.string(), "-O",
       "out.csv", "--flange", c.flange, "--crystal", "NMuon"},
      options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Passed entries of four muons or more on a listed flange warn, with their number.
  const std::string warned = "--crystal \"NMuon\": " + std::to_string(no_crystal) + " passed";
  EXPECT_EQ(result.err.find(warned) != std::string::npos, no_crystal > 0) << result.err;
  EXPECT_EQ(result.err.find("--crystal") != std::string::npos, no_crystal > 0) << result.err;

  std::map<std::string, Counts> got;
  std::map<std::string, std::size_t> next;
  const auto rows = testing_support::csv_rows(testing_support::read_file(dir.path() / "out.csv"));
  ASSERT_EQ(rows.size(), 1 + (1 + 4 * 5) * static_cast<std::size_t>(kBins + 2));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 12u);
    const std::string block = rows[i][1] + (rows[i][9].empty() ? "" : "/" + rows[i][9]);
    const std::size_t slot = next[block]++;
    ASSERT_LT(slot, kBins + 2u) << block;
    got[block].total[slot] = std::stoul(rows[i][4]);
    got[block].passed[slot] = std::stoul(rows[i][5]);
  }
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [block, counts] : expected) {
    SCOPED_TRACE("block " + block);
    EXPECT_EQ(got[block].total, counts.total);
    EXPECT_EQ(got[block].passed, counts.passed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FlangeSettingOnRootFiles,
    ::testing::Values(
        // An Int_t branch as it is: 0 jets is no flange.
        SettingCase{"BareBranch", "NJet", [](const Entry& e) { return e.at("NJet"); }},
        // Numbered from 0: one jet more is the flange; 4 and 5 jets are flanges 5
        // and 6, which the list leaves out.
        SettingCase{"FromZero", "NJet + 1", [](const Entry& e) { return e.at("NJet") + 1; }},
        // Halves are no flange, never truncated: only even jet counts have one.
        SettingCase{"Halves", "NJet / 2",
                    [](const Entry& e) {
                      const double v = e.at("NJet") / 2;
                      return std::floor(v) == v ? v : 0;
                    }}),
    [](const ::testing::TestParamInfo<SettingCase>& test) { return std::string(test.param.name); });

}  // namespace
