// qelefficiency with two-variable efficiencies (Efficiency2D) on real ROOT
// files: each cell's counts and mean x worked out here from the values listed
// in expected/, and the run's slices, CSV and ROOT, merged into the single run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CsvText.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using Entry = root_files::ListedEntry;  // branch -> value of one entry
using Computed = std::function<double(const Entry&)>;

// One variable: as written in the definition, its bins over [low, high)
// (high - low a power of two times bins: every edge exact), and its value.
struct Variable {
  const char* text;
  int bins;
  double low, high;
  Computed value;
};

struct TwoVariableCase {
  const char* name;
  const char* part;  // expected/ name
  Variable x, y;
  const char* passed;     // an integer branch
  const char* selection;  // empty: none
  Computed selected;
};

std::ostream& operator<<(std::ostream& out, const TwoVariableCase& c) {
  return out << c.name;
}

std::size_t slot_of(const Variable& v, double value) {
  return root_files::bin_slot(value, v.bins, v.low, v.high);
}

double low_edge(const Variable& v, std::size_t slot) {
  return slot == 0 ? -INFINITY : v.low + (v.high - v.low) / v.bins * static_cast<double>(slot - 1);
}

double high_edge(const Variable& v, std::size_t slot) {
  return slot == static_cast<std::size_t>(v.bins) + 1 ? INFINITY : low_edge(v, slot + 1);
}

class TwoVariablesOnRootFiles : public ::testing::TestWithParam<TwoVariableCase> {};

TEST_P(TwoVariablesOnRootFiles, CountsEachCellAndMergesSlicesIntoTheSingleRun) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const TwoVariableCase& c = GetParam();
  const auto part = root_files::load_expected(c.part);
  const auto entries = root_files::listed_entries(part);
  const std::size_t nx = static_cast<std::size_t>(c.x.bins) + 2;
  const std::size_t ny = static_cast<std::size_t>(c.y.bins) + 2;
  std::vector<std::uint64_t> total(nx * ny), passed(nx * ny);
  // Each cell's sums of x over its entries and its passed entries, for its means.
  std::vector<long double> total_x(nx * ny), passed_x(nx * ny);
  for (const auto& entry : entries) {
    if (c.selected && c.selected(entry) == 0) continue;
    const double x = c.x.value(entry);
    const std::size_t cell = slot_of(c.x, x) + nx * slot_of(c.y, c.y.value(entry));
    ++total[cell];
    total_x[cell] += x;
    if (entry.at(c.passed) == 0) continue;
    ++passed[cell];
    passed_x[cell] += x;
  }

  testing_support::TempDir dir;
  std::string line = "Efficiency2D Map \"" + std::string(c.x.text) + "\" " +
                     std::to_string(c.x.bins) + " " + std::to_string(c.x.low) + " " +
                     std::to_string(c.x.high) + " \"" + c.y.text + "\" " +
                     std::to_string(c.y.bins) + " " + std::to_string(c.y.low) + " " +
                     std::to_string(c.y.high) + " " + c.passed;
  if (*c.selection != '\0') line += " select=\"" + std::string(c.selection) + "\"";
  dir.write("eff.txt", line + "\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto counted = [&](const std::string& output, std::vector<std::string> more) {
    std::vector<std::string> args = {"-E", "eff.txt",          "-T", part.tree,
                                     "-I", part.file.string(), "-O", output};
    args.insert(args.end(), more.begin(), more.end());
    const auto result = testing_support::run_program(QELEFFICIENCY_PATH, args, options);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  };
  counted("out.csv", {});
  const std::string whole = testing_support::read_file(dir.path() / "out.csv");
  const auto rows = testing_support::csv_rows(whole);
  ASSERT_EQ(rows.size(), nx * ny + 1);
  // y's edges, then the means, end the header.
  ASSERT_GE(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][rows[0].size() - 4], "y_low");
  EXPECT_EQ(rows[0][rows[0].size() - 3], "y_high");
  EXPECT_EQ(rows[0][rows[0].size() - 2], "x_mean");
  EXPECT_EQ(rows[0].back(), "x_mean_passed");
  std::size_t with_means = 0;
  std::uint64_t inside = 0;
  for (std::size_t cell = 0; cell < nx * ny; ++cell) {
    SCOPED_TRACE("row of cell " + std::to_string(cell));
    const auto& r = rows[cell + 1];
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(std::stod(r[2]), low_edge(c.x, cell % nx));
    EXPECT_EQ(std::stod(r[3]), high_edge(c.x, cell % nx));
    EXPECT_EQ(std::stod(r[9]), low_edge(c.y, cell / nx));
    EXPECT_EQ(std::stod(r[10]), high_edge(c.y, cell / nx));
    EXPECT_EQ(r[4], std::to_string(total[cell]));
    EXPECT_EQ(r[5], std::to_string(passed[cell]));
    const bool in_range =
        cell % nx != 0 && cell % nx != nx - 1 && cell / nx != 0 && cell / nx != ny - 1;
    if (in_range) inside += total[cell];
    // A cell inside both ranges has the mean x of its entries (and of its
    // passed ones); the cells of x's or y's underflow or overflow have none.
    for (const auto& [column, count, sum] :
         {std::tuple<std::size_t, std::uint64_t, long double>{11, total[cell], total_x[cell]},
          {12, passed[cell], passed_x[cell]}}) {
      SCOPED_TRACE("column " + std::to_string(column));
      if (!in_range || count == 0) {
        EXPECT_EQ(r[column], "");
        continue;
      }
      ++with_means;
      const double mean = static_cast<double>(sum / static_cast<long double>(count));
      ASSERT_NE(r[column], "");
      EXPECT_NEAR(std::stod(r[column]), mean, 1e-12 * std::max(1.0, std::fabs(mean)));
    }
  }
  EXPECT_GT(inside, 0u);
  EXPECT_GT(with_means, 0u);  // every entry outside both ranges would test little

  // Two slices of each format merged: the single run, byte for byte.
  const std::string half = std::to_string(part.entries / 2);
  counted("a.csv", {"-F", "0", "-L", half, "--root-output", "a.root"});
  counted("b.csv", {"-F", half, "--root-output", "b.root"});
  for (const auto& [merged, parts] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"merged.csv", {"b.csv", "a.csv"}}, {"from-root.csv", {"a.root", "b.root"}}}) {
    SCOPED_TRACE(merged);
    std::vector<std::string> args = {"-O", merged};
    args.insert(args.end(), parts.begin(), parts.end());
    const auto result = testing_support::run_program(QELMERGE_PATH, args, options);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(testing_support::read_file(dir.path() / merged), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TwoVariablesOnRootFiles,
    ::testing::Values(
        // HZZ's missing momentum, x against y, passed when the event has jets.
        TwoVariableCase{"HzzMissingMomentum",
                        "uproot-HZZ-zlib.events.json",
                        {"MET_px", 8, -64, 64, [](const Entry& e) { return e.at("MET_px"); }},
                        {"MET_py", 4, -32, 32, [](const Entry& e) { return e.at("MET_py"); }},
                        "NJet",
                        "",
                        nullptr},
        // y an expression of a float branch, under a selection of an integer one.
        TwoVariableCase{
            "HzzExpressionSelected",
            "uproot-HZZ-zstd.events.json",
            {"MET_px", 4, -32, 32, [](const Entry& e) { return e.at("MET_px"); }},
            {"MET_py * 2", 16, -64, 64, [](const Entry& e) { return e.at("MET_py") * 2; }},
            "NJet",
            "NMuon >= 2",
            [](const Entry& e) { return e.at("NMuon") >= 2 ? 1.0 : 0.0; }}),
    [](const ::testing::TestParamInfo<TwoVariableCase>& param) { return param.param.name; });

}  // namespace
