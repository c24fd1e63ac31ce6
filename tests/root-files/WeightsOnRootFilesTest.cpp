// qelefficiency with weighted efficiencies on real ROOT files: the sums of
// weights and of squared weights of each bin, worked out here exactly from the
// values listed in expected/, and weighted slices merged into the single run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CsvText.h"
#include "ExactDouble.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::cpp_int;
using testing_support::exact_units;
using Entry = root_files::ListedEntry;
using Computed = std::function<double(const Entry&)>;

struct WeightCase {
  const char* name;
  const char* part;  // expected/ name
  const char* x;     // a branch
  int bins;
  double low, high;  // high - low a power of two times bins: every edge exact
  const char* passed;
  const char* weight;  // as written in the definitions file
  Computed weight_value;
};

std::ostream& operator<<(std::ostream& out, const WeightCase& c) {
  return out << c.name;
}

class WeightsOnRootFiles : public ::testing::TestWithParam<WeightCase> {};

TEST_P(WeightsOnRootFiles, SumsTheListedWeightsExactly) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const WeightCase& c = GetParam();
  const auto part = root_files::load_expected(c.part);
  const auto entries = root_files::listed_entries(part);
  struct Sums {
    cpp_int total, passed, total_w2, passed_w2;
    long double total_wx = 0, passed_wx = 0, total_w = 0, passed_w = 0;  // for the means
  };
  std::vector<Sums> sums(static_cast<std::size_t>(c.bins) + 2);
  for (const auto& entry : entries) {
    const double v = entry.at(c.x);
    const std::size_t slot = root_files::bin_slot(v, c.bins, c.low, c.high);
    const double w = c.weight_value(entry);
    sums[slot].total += exact_units(w);
    sums[slot].total_w2 += exact_units(w * w);
    sums[slot].total_w += w;
    sums[slot].total_wx += w * v;
    if (entry.at(c.passed) != 0) {
      sums[slot].passed += exact_units(w);
      sums[slot].passed_w2 += exact_units(w * w);
      sums[slot].passed_w += w;
      sums[slot].passed_wx += w * v;
    }
  }

  testing_support::TempDir dir;
  dir.write("eff.txt", "Efficiency Eff " + std::string(c.x) + " " + std::to_string(c.bins) + " " +
                           std::to_string(c.low) + " " + std::to_string(c.high) + " " + c.passed +
                           " weight=\"" + c.weight + "\"\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto counted = [&](const std::string& output, std::vector<std::string> slice) {
    std::vector<std::string> args = {"-E", "eff.txt",          "-T", part.tree,
                                     "-I", part.file.string(), "-O", output};
    args.insert(args.end(), slice.begin(), slice.end());
    const auto result = testing_support::run_program(QELEFFICIENCY_PATH, args, options);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  };
  counted("out.csv", {});
  const std::string whole = testing_support::read_file(dir.path() / "out.csv");
  const auto rows = testing_support::csv_rows(whole);
  ASSERT_EQ(rows.size(), sums.size() + 1);
  cpp_int weighed = 0;
  for (std::size_t slot = 0; slot < sums.size(); ++slot) {
    SCOPED_TRACE("row of slot " + std::to_string(slot));
    const auto& r = rows[slot + 1];
    ASSERT_EQ(r.size(), 13u);
    // The weighted means of the bins' entries and passed entries.
    const bool binned = slot > 0 && slot + 1 < sums.size();
    for (const auto& [column, w, wx] : {std::tuple<std::size_t, long double, long double>{
                                            11, sums[slot].total_w, sums[slot].total_wx},
                                        {12, sums[slot].passed_w, sums[slot].passed_wx}}) {
      if (!binned || !(w > 0)) {
        EXPECT_EQ(r[column], "") << "column " << column;
        continue;
      }
      const double mean = static_cast<double>(wx / w);
      ASSERT_FALSE(r[column].empty()) << "column " << column;
      EXPECT_NEAR(std::stod(r[column]), mean, 1e-12 * std::max(1.0, std::fabs(mean)))
          << "column " << column;
    }
    EXPECT_TRUE(testing_support::rounds_to(sums[slot].total, std::stod(r[4])));
    EXPECT_TRUE(testing_support::rounds_to(sums[slot].passed, std::stod(r[5])));
    EXPECT_TRUE(testing_support::rounds_to(sums[slot].total_w2, std::stod(r[9])));
    EXPECT_TRUE(testing_support::rounds_to(sums[slot].passed_w2, std::stod(r[10])));
    weighed += sums[slot].total;
  }
  EXPECT_NE(weighed, 0);  // weights all zero would test nothing

  // Two slices merged: the single run, byte for byte.
  if (part.entries < 2) return;
  const std::string half = std::to_string(part.entries / 2);
  counted("a.csv", {"-F", "0", "-L", half});
  counted("b.csv", {"-F", half});
  const auto merged =
      testing_support::run_program(QELMERGE_PATH, {"-O", "merged.csv", "b.csv", "a.csv"}, options);
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  EXPECT_EQ(testing_support::read_file(dir.path() / "merged.csv"), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WeightsOnRootFiles,
    ::testing::Values(
        // The Geant4 writer's file: its one double branch as the weight, and
        // a weight computed from a float branch of its generated tracks.
        WeightCase{"GeantDetailsTotalTime", "uproot-from-geant4.Details.json", "nrays", 8, 0, 8192,
                   "numgood", "totaltime", [](const Entry& e) { return e.at("totaltime"); }},
        WeightCase{"GeantTracksMomentumSquared", "uproot-from-geant4.GeneratedTracks.json", "phi",
                   8, -4, 4, "raynum", "p * p",
                   [](const Entry& e) { return e.at("p") * e.at("p"); }},
        // An event weight as simulations write it (a float), with a trigger.
        WeightCase{"HzzEventWeight", "uproot-HZZ-zlib.events.json", "NJet", 8, 0, 8,
                   "triggerIsoMu24", "EventWeight",
                   [](const Entry& e) { return e.at("EventWeight"); }},
        // A double branch of every sign, weighed by its magnitude.
        WeightCase{"SampleDoubleMagnitude", "uproot-sample-6.20.04-zlib.sample.json", "i4", 8, -16,
                   16, "b", "abs(f8)", [](const Entry& e) { return std::fabs(e.at("f8")); }}),
    [](const ::testing::TestParamInfo<WeightCase>& test) { return std::string(test.param.name); });

}  // namespace
