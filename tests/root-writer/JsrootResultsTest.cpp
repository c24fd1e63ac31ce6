// qelefficiency's results written as ROOT objects, read by jsroot (the npm
// package, through read_objects_with_jsroot.mjs), an independent reader:
// every histogram, graph and TEfficiency of the file must equal the run's
// CSV, bin by bin (counts, edges) and point by point (efficiency, interval),
// with nothing else in the file. The ROOT file comes beside the CSV
// (--root-output) or alone (-O FILE.root).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "JsrootAvailable.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using root_writer_tests::missing_jsroot;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// One row of the results CSV, numbers read back as written.
struct CsvRow {
  std::string name, flange;
  double low, high;
  double total, passed;
  bool has_efficiency;
  double efficiency, error_low, error_high;
  std::optional<double> x_mean;  // of the bin's entries
};

std::vector<CsvRow> read_csv(const fs::path& path) {
  std::vector<CsvRow> rows;
  const auto lines = testing_support::csv_rows(read_file(path));
  for (std::size_t i = 1; i < lines.size(); ++i) {  // after the header
    const auto& f = lines[i];
    // Eleven fields, more with the weighted or interval columns; the means last.
    EXPECT_GE(f.size(), 11u) << "line " << i + 1;
    if (f.size() < 11) continue;
    CsvRow r;
    r.name = f[0];
    r.flange = f[1];
    r.low = std::stod(f[2]);
    r.high = std::stod(f[3]);
    r.total = std::stod(f[4]);
    r.passed = std::stod(f[5]);
    r.has_efficiency = !f[6].empty();
    if (r.has_efficiency) {
      r.efficiency = std::stod(f[6]);
      r.error_low = std::stod(f[7]);
      r.error_high = std::stod(f[8]);
    }
    if (!f[f.size() - 2].empty()) r.x_mean = std::stod(f[f.size() - 2]);
    rows.push_back(r);
  }
  return rows;
}

// The x branch of each efficiency of a definitions file.
std::map<std::string, std::string> x_branches(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword, name, x;
    if (words >> keyword >> name >> x && keyword == "Efficiency") out[name] = x;
  }
  return out;
}

std::vector<double> numbers(const nlohmann::json& array) {
  std::vector<double> out;
  for (const auto& v : array) out.push_back(v.get<double>());
  return out;
}

// Compares what jsroot read (`objects`) with the CSV's rows, block by block.
// The graphs' points at the bins' entries' mean x, or with `bin_centres` at
// the bins' centres.
// The TEfficiency settings a run's interval gives: ROOT's statistic option,
// the level, the prior and the status bits beside TObject's.
struct Statistic {
  int option = 0;
  double level = std::erf(1 / std::sqrt(2.0));
  double alpha = 1, beta = 1;
  std::uint32_t bits = 0;
};

void expect_objects_equal_csv(const nlohmann::json& objects, const std::vector<CsvRow>& rows,
                              const std::map<std::string, std::string>& x_branch, bool bin_centres,
                              const Statistic& statistic) {
  std::map<std::string, nlohmann::json> by_path;
  for (const auto& o : objects) by_path[o.at("path").get<std::string>()] = o;
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i;
    while (end < rows.size() && rows[end].name == rows[i].name &&
           rows[end].flange == rows[i].flange)
      ++end;
    ++blocks;
    const CsvRow& first = rows[i];
    SCOPED_TRACE(first.name + " flange " + first.flange);
    // The block's TEfficiency is the prefix without its last '_'.
    std::string prefix = first.name + "_";
    if (first.flange != "all") {
      const std::string two_digits = (first.flange.size() == 1 ? "0" : "") + first.flange;
      prefix = "flange_" + two_digits + "/" + first.name + "_f" + first.flange + "_";
    }
    std::vector<double> totals, passed, edges;
    std::vector<double> x, x_low, x_high, y, y_low, y_high;
    for (std::size_t r = i; r < end; ++r) {
      totals.push_back(rows[r].total);
      passed.push_back(rows[r].passed);
      if (r > i) edges.push_back(rows[r].low);
      if (r > i && r + 1 < end && rows[r].has_efficiency) {
        // At the mean x of the bin's entries, its bars reaching to the edges.
        ASSERT_TRUE(rows[r].x_mean.has_value());
        if (bin_centres) {
          x.push_back((rows[r].low + rows[r].high) / 2);
          x_low.push_back((rows[r].high - rows[r].low) / 2);
          x_high.push_back(x_low.back());
        } else {
          x.push_back(*rows[r].x_mean);
          x_low.push_back(*rows[r].x_mean - rows[r].low);
          x_high.push_back(rows[r].high - *rows[r].x_mean);
        }
        y.push_back(rows[r].efficiency);
        y_low.push_back(rows[r].error_low);
        y_high.push_back(rows[r].error_high);
      }
    }
    for (const auto& [what, counts] : {std::pair{"total", &totals}, std::pair{"passed", &passed}}) {
      SCOPED_TRACE(what);
      const auto found = by_path.find(prefix + what);
      ASSERT_NE(found, by_path.end()) << prefix + what << " is not in the file";
      const nlohmann::json& h = found->second;
      EXPECT_EQ(h.at("class"), "TH1D");
      EXPECT_EQ(numbers(h.at("contents")), *counts);
      EXPECT_EQ(h.at("bins").get<std::size_t>(), edges.size() - 1);
      EXPECT_EQ(numbers(h.at("edges")), edges);
      EXPECT_EQ(h.at("low").get<double>(), edges.front());
      EXPECT_EQ(h.at("high").get<double>(), edges.back());
      EXPECT_EQ(h.at("x_title"), x_branch.at(first.name));
      double entries = 0;
      for (double c : *counts) entries += c;
      EXPECT_EQ(h.at("entries").get<double>(), entries);
    }
    const auto found = by_path.find(prefix + "eff");
    ASSERT_NE(found, by_path.end()) << prefix + "eff is not in the file";
    const nlohmann::json& g = found->second;
    EXPECT_EQ(g.at("class"), "TGraphAsymmErrors");
    EXPECT_EQ(g.at("points").get<std::size_t>(), x.size());
    EXPECT_EQ(numbers(g.at("x")), x);
    EXPECT_EQ(numbers(g.at("x_low")), x_low);
    EXPECT_EQ(numbers(g.at("x_high")), x_high);
    EXPECT_EQ(numbers(g.at("y")), y);
    EXPECT_EQ(numbers(g.at("y_low")), y_low);
    EXPECT_EQ(numbers(g.at("y_high")), y_high);

    // The TEfficiency: both histograms as members, the run's interval (by
    // default Clopper-Pearson, ROOT's option 0, at one sigma, a flat prior),
    // unit weight.
    const auto efficiency = by_path.find(prefix.substr(0, prefix.size() - 1));
    ASSERT_NE(efficiency, by_path.end()) << prefix << " has no TEfficiency";
    const nlohmann::json& e = efficiency->second;
    EXPECT_EQ(e.at("class"), "TEfficiency");
    EXPECT_EQ(e.at("statistic_option"), statistic.option);
    EXPECT_DOUBLE_EQ(e.at("confidence_level").get<double>(), statistic.level);
    EXPECT_EQ(e.at("beta_alpha"), statistic.alpha);
    EXPECT_EQ(e.at("beta_beta"), statistic.beta);
    EXPECT_EQ(e.at("bits").get<std::uint32_t>(), 0x03000000u | statistic.bits);
    EXPECT_EQ(e.at("bin_priors"), 0);
    EXPECT_EQ(e.at("weight"), 1);
    for (const auto& [what, counts] : {std::pair{"total", &totals}, std::pair{"passed", &passed}}) {
      SCOPED_TRACE(std::string("TEfficiency ") + what);
      const nlohmann::json& h = e.at(what);
      EXPECT_EQ(h.at("class"), "TH1D");
      EXPECT_EQ(numbers(h.at("contents")), *counts);
      EXPECT_EQ(numbers(h.at("edges")), edges);
      // A weighted block's histograms carry their squared weights.
      EXPECT_EQ(h.at("sumw2").get<std::size_t>(),
                (statistic.bits & (1u << 18)) ? counts->size() : 0);
    }
    i = end;
  }
  EXPECT_EQ(objects.size(), 4 * blocks) << "the file holds objects that are not results";
}

struct ResultsCase {
  const char* name;
  bool beside_csv;  // --root-output beside -O x.csv; otherwise -O x.root and a second CSV run
  std::vector<std::string> options = {};  // given to both runs
  Statistic statistic = {};
  bool weighted = false;  // examples/weighted.txt over a sample with weights
};

class JsrootResults : public testing::TestWithParam<ResultsCase> {
 protected:
  void SetUp() override {
    const std::string why = missing_jsroot();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(JsrootResults, EveryObjectEqualsTheCsv) {
  TempDir dir;
  const auto sample = dir.path() / "sample.root";
  const auto csv = dir.path() / "efficiency.csv";
  const auto root = dir.path() / "efficiency.root";
  std::vector<std::string> generator_args = {"-n", "30000", "-s", "4", "-o", sample.string()};
  if (GetParam().weighted) generator_args.push_back("--weight");
  ASSERT_EQ(run_program(GENERATE_SAMPLE, generator_args).exit_status, 0);
  const std::string detectors = std::string(EXAMPLES_DIR) + "/exogam.txt";
  const std::string definitions =
      std::string(EXAMPLES_DIR) + (GetParam().weighted ? "/weighted.txt" : "/efficiency.txt");
  const std::vector<std::string> common{"-D", detectors, "-E", definitions, "-I", sample.string()};
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = common;
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = run_program(QELEFFICIENCY, args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
  };
  if (GetParam().beside_csv) {
    run({"-O", csv.string(), "--root-output", root.string()});
  } else {
    run({"-O", root.string()});
    run({"-O", csv.string()});
  }
  ASSERT_TRUE(fs::exists(root));
  const auto read =
      run_program(NODE_PROGRAM, {JSROOT_OBJECTS_SCRIPT, JSROOT_PACKAGE, root.string()});
  ASSERT_EQ(read.exit_status, 0) << "jsroot refused " << root << ":\n" << read.err;
  const auto rows = read_csv(csv);
  ASSERT_FALSE(rows.empty());
  const auto& options = GetParam().options;
  const bool centres = std::find(options.begin(), options.end(), "--bin-centres") != options.end();
  expect_objects_equal_csv(nlohmann::json::parse(read.out), rows, x_branches(definitions), centres,
                           GetParam().statistic);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, JsrootResults,
    testing::Values(
        ResultsCase{"beside_csv", true}, ResultsCase{"by_extension", false},
        ResultsCase{"bin_centres", true, {"--bin-centres"}},
        ResultsCase{"wilson", true, {"--interval", "wilson", "--level", "0.9"}, {2, 0.9}},
        ResultsCase{"jeffreys_shortest",
                    false,
                    {"--interval", "jeffreys-shortest"},
                    {5, std::erf(1 / std::sqrt(2.0)), 0.5, 0.5, (1u << 14) | (1u << 16)}},
        ResultsCase{"beta_prior",
                    true,
                    {"--interval", "beta:2:3", "--level", "0.95"},
                    {7, 0.95, 2, 3, 1u << 14}},
        ResultsCase{"mid_p", true, {"--interval", "mid-p"}, {8}},
        ResultsCase{"weighted", true, {}, {0, std::erf(1 / std::sqrt(2.0)), 1, 1, 1u << 18}, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
