// A run with a two-variable efficiency (Efficiency2D) written as ROOT objects,
// read by jsroot, an independent reader: the TH2D of the totals, of the passed
// counts and of the efficiencies and the TEfficiency over the first two must
// equal the run's CSV cell by cell, in every block (the whole array and each
// flange), beside the objects of a one-variable efficiency of the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CsvText.h"
#include "JsrootAvailable.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;

std::vector<double> numbers(const nlohmann::json& array) {
  std::vector<double> out;
  for (const auto& v : array) out.push_back(v.get<double>());
  return out;
}

TEST(JsrootTwoVariables, TH2DAndTEfficiencyEqualTheCsv) {
  const std::string why = root_writer_tests::missing_jsroot();
  if (!why.empty()) GTEST_SKIP() << why;
  testing_support::TempDir dir;
  const auto sample = dir.path() / "sample.root";
  ASSERT_EQ(
      run_program(GENERATE_SAMPLE, {"-n", "30000", "-s", "7", "-o", sample.string()}).exit_status,
      0);
  const auto definitions =
      dir.write("eff.txt",
                "Efficiency E Energy 15 0 1500 FullEnergy\n"
                "Efficiency2D Map Energy 6 0 1500 \"Theta * 2\" 4 0 6.4 FullEnergy yunit=rad\n"
                "Efficiency2D MapJ Energy 6 0 1500 \"Theta * 2\" 4 0 6.4 FullEnergy yunit=rad "
                "interval=jeffreys\n");
  const auto detectors =
      dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 8 Distance 147\n");
  const auto csv = dir.path() / "eff.csv", root = dir.path() / "eff.root";
  const auto run = run_program(
      QELEFFICIENCY, {"-D", detectors.string(), "-E", definitions.string(), "-I", sample.string(),
                      "-O", csv.string(), "--root-output", root.string()});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto read =
      run_program(NODE_PROGRAM, {JSROOT_OBJECTS_SCRIPT, JSROOT_PACKAGE, root.string()});
  ASSERT_EQ(read.exit_status, 0) << "jsroot refused " << root << ":\n" << read.err;
  std::map<std::string, nlohmann::json> by_path;
  for (const auto& o : nlohmann::json::parse(read.out))
    by_path[o.at("path").get<std::string>()] = o;

  const auto lines = testing_support::csv_rows(testing_support::read_file(csv));
  // MapJ's interval adds the interval column; y's edges, then the means, follow it.
  ASSERT_EQ(lines.at(0).size(), 14u);
  EXPECT_EQ(lines[0][9], "interval");
  constexpr std::size_t y_low = 10;
  EXPECT_EQ(lines[0][y_low], "y_low");
  EXPECT_EQ(lines[0][12], "x_mean");
  std::size_t blocks = 0;
  for (std::size_t i = 1; i < lines.size();) {
    std::size_t end = i;
    while (end < lines.size() && lines[end][0] == lines[i][0] && lines[end][1] == lines[i][1])
      ++end;
    const std::string name = lines[i][0], flange = lines[i][1];
    ++blocks;
    const std::size_t begin = i;
    i = end;
    if (name == "E") continue;  // the one-variable objects are JsrootResults' to check
    SCOPED_TRACE(name + " flange " + flange);
    std::string prefix = name + "_";
    if (flange != "all") prefix = "flange_0" + flange + "/" + name + "_f" + flange + "_";
    std::vector<double> totals, passed, efficiencies, x_edges, y_edges;
    for (std::size_t r = begin; r < end; ++r) {
      const auto& f = lines[r];
      totals.push_back(std::stod(f[4]));
      passed.push_back(std::stod(f[5]));
      efficiencies.push_back(f[6].empty() ? 0 : std::stod(f[6]));
      // The lower edges of the cells past the underflows, the overflows' included.
      if (f[y_low] == "-inf" && f[2] != "-inf") x_edges.push_back(std::stod(f[2]));
      if (f[2] == "-inf" && f[y_low] != "-inf") y_edges.push_back(std::stod(f[y_low]));
    }
    ASSERT_EQ(totals.size(), 8u * 6u);
    for (const auto& [what, contents] : {std::pair{"total", &totals}, std::pair{"passed", &passed},
                                         std::pair{"eff", &efficiencies}}) {
      SCOPED_TRACE(what);
      const auto found = by_path.find(prefix + what);
      ASSERT_NE(found, by_path.end()) << prefix + what << " is not in the file";
      const nlohmann::json& h = found->second;
      EXPECT_EQ(h.at("class"), "TH2D");
      EXPECT_EQ(numbers(h.at("contents")), *contents);
      EXPECT_EQ(h.at("cells").get<std::size_t>(), contents->size());
      EXPECT_EQ(numbers(h.at("edges")), x_edges);
      EXPECT_EQ(numbers(h.at("y_edges")), y_edges);
      EXPECT_EQ(h.at("x_title"), "Energy");
      EXPECT_EQ(h.at("y_title"), "Theta * 2");
    }
    const auto efficiency = by_path.find(prefix.substr(0, prefix.size() - 1));
    ASSERT_NE(efficiency, by_path.end()) << prefix << " has no TEfficiency";
    const nlohmann::json& e = efficiency->second;
    EXPECT_EQ(e.at("class"), "TEfficiency");
    // Map's Clopper-Pearson is ROOT's option 0; MapJ's Jeffreys option 5, a
    // Bayesian interval (bit 14) of prior Beta(0.5, 0.5).
    const bool jeffreys = name == "MapJ";
    EXPECT_EQ(e.at("statistic_option"), jeffreys ? 5 : 0);
    EXPECT_DOUBLE_EQ(e.at("confidence_level").get<double>(), std::erf(1 / std::sqrt(2.0)));
    EXPECT_EQ(e.at("beta_alpha"), jeffreys ? 0.5 : 1);
    EXPECT_EQ(e.at("beta_beta"), jeffreys ? 0.5 : 1);
    EXPECT_EQ(e.at("bits").get<std::uint32_t>(), 0x03000000u | (jeffreys ? 1u << 14 : 0u));
    for (const auto& [what, contents] :
         {std::pair{"total", &totals}, std::pair{"passed", &passed}}) {
      SCOPED_TRACE(std::string("TEfficiency ") + what);
      const nlohmann::json& h = e.at(what);
      EXPECT_EQ(h.at("class"), "TH2D");
      EXPECT_EQ(numbers(h.at("contents")), *contents);
      EXPECT_EQ(numbers(h.at("edges")), x_edges);
      EXPECT_EQ(numbers(h.at("y_edges")), y_edges);
    }
  }
  EXPECT_EQ(blocks, 9u);  // three efficiencies, each for the whole array and two flanges
  EXPECT_EQ(by_path.size(), 4 * blocks) << "the file holds objects that are not results";
}

}  // namespace
