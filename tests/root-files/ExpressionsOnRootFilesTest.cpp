// qelefficiency on real ROOT files with expressions for x and passed and with
// selections: the results file holds, bin by bin, the counts worked out here
// from the values listed in expected/, each expression computed in C++.
#include <gtest/gtest.h>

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

using Entry = root_files::ListedEntry;
using Computed = std::function<double(const Entry&)>;

struct ExpressionCase {
  const char* name;
  const char* part;  // expected/ name
  const char* x;     // as written in the definitions file
  Computed x_value;
  int bins;
  double low;
  double high;  // high - low a power of two, so that every bin edge is exact
  const char* passed;
  Computed passed_value;
  const char* selection;  // "" for none
  Computed selected;
};

std::ostream& operator<<(std::ostream& out, const ExpressionCase& c) {
  return out << c.name;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

class ExpressionsOnRootFiles : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionsOnRootFiles, CountsWhatTheExpressionsSay) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const ExpressionCase& c = GetParam();
  const auto part = root_files::load_expected(c.part);
  const auto entries = root_files::listed_entries(part);
  std::vector<unsigned long> total(static_cast<std::size_t>(c.bins) + 2, 0),
      passed(total.size(), 0);
  for (const auto& entry : entries) {
    if (c.selected && c.selected(entry) == 0) continue;
    const double v = c.x_value(entry);
    const std::size_t slot = root_files::bin_slot(v, c.bins, c.low, c.high);
    ++total[slot];
    if (c.passed_value(entry) != 0) ++passed[slot];
  }

  testing_support::TempDir dir;
  std::string line = "Efficiency Eff " + quoted(c.x) + " " + std::to_string(c.bins) + " " +
                     std::to_string(c.low) + " " + std::to_string(c.high) + " " + quoted(c.passed);
  if (*c.selection != '\0') line += " select=" + quoted(c.selection);
  dir.write("eff.txt", line + "\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PATH,
      {"-E", "eff.txt", "-T", part.tree, "-I", part.file.string(), "-O", "out.csv"}, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = testing_support::csv_rows(testing_support::read_file(dir.path() / "out.csv"));
  ASSERT_EQ(rows.size(), total.size() + 1);
  unsigned long kept = 0;
  for (std::size_t slot = 0; slot < total.size(); ++slot) {
    SCOPED_TRACE("row of slot " + std::to_string(slot));
    EXPECT_EQ(rows[slot + 1][4], std::to_string(total[slot]));
    EXPECT_EQ(rows[slot + 1][5], std::to_string(passed[slot]));
    kept += total[slot];
  }
  // A selection that keeps every entry, or none, would test nothing.
  if (*c.selection != 0) {
    EXPECT_TRUE(kept > 0 && kept < entries.size()) << kept;
  }
}

double at(const Entry& e, const char* branch) {
  return e.at(branch);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExpressionsOnRootFiles,
    ::testing::Values(
        // The Geant4 writer's file: a float energy in MeV, full energy within a window.
        ExpressionCase{"GeantFullEnergyWindowInKeV", "uproot-from-geant4.HitStrips.json",
                       "Energy * 1000", [](const Entry& e) { return at(e, "Energy") * 1000; }, 16,
                       0, 4096, "abs(Energy - 1.5) < 0.25",
                       [](const Entry& e) { return std::fabs(at(e, "Energy") - 1.5) < 0.25; },
                       "Laystrip % 2 == 0 && Energy > 0.5",
                       [](const Entry& e) {
                         return std::fmod(at(e, "Laystrip"), 2) == 0 && at(e, "Energy") > 0.5;
                       }},
        // Floats, a Bool_t and integers, with sqrt, pow, min, max and !.
        ExpressionCase{
            "HzzMissingEnergyByTrigger", "uproot-HZZ-zlib.events.json",
            "sqrt(pow(MET_px, 2) + MET_py^2)",
            [](const Entry& e) {
              return std::sqrt(std::pow(at(e, "MET_px"), 2) + std::pow(at(e, "MET_py"), 2));
            },
            16, 0, 128, "triggerIsoMu24 && max(NJet, NMuon) >= 1",
            [](const Entry& e) {
              return at(e, "triggerIsoMu24") != 0 && std::max(at(e, "NJet"), at(e, "NMuon")) >= 1;
            },
            "!(NElectron > 0) || min(NPhoton, 1) == 1",
            [](const Entry& e) {
              return !(at(e, "NElectron") > 0) || std::min(at(e, "NPhoton"), 1.0) == 1;
            }},
        // Every integer size, signed and not, 64-bit included, and the ternary.
        ExpressionCase{
            "SampleTernaryOverIntegers", "uproot-sample-6.20.04-zlib.sample.json",
            "i1 + u1 / 16 - i2 * 2 + u2 - i4 + u4 / 4 + i8 - u8",
            [](const Entry& e) {
              return at(e, "i1") + at(e, "u1") / 16 - at(e, "i2") * 2 + at(e, "u2") - at(e, "i4") +
                     at(e, "u4") / 4 + at(e, "i8") - at(e, "u8");
            },
            8, -64, 64, "n > 10 ? b : !b",
            [](const Entry& e) { return at(e, "n") > 10 ? at(e, "b") : at(e, "b") == 0; },
            "exp(f8 / 100) > 0.9 && log(abs(f4) + 1) < 3",
            [](const Entry& e) {
              return std::exp(at(e, "f8") / 100) > 0.9 && std::log(std::fabs(at(e, "f4")) + 1) < 3;
            }}),
    [](const ::testing::TestParamInfo<ExpressionCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
