// The built qelfit on results of the built qelefficiency over samples that
// the built generate_sample draws from known efficiency curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::csv_rows;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

constexpr double kPi = 3.141592653589793;
// The part of all directions one flange's 20-degree cone takes, and the 18
// flanges' (the cones do not overlap): a seen ray is full energy with the
// generator's probability, so a block's efficiency is that times its part.
const double kOneFlange = (1 - std::cos(20 * kPi / 180)) / 2;
// A flange's cone takes (1 - cos 20°) / 2 = 0.0302 of all directions and the 18 together 0.543.
// Such a constant factor leaves the shape of a loglog curve alone and only adds its logarithm to
// a0: ln 0.543 = -0.611 for the array, ln 0.0302 = -3.501 for one flange.
const double kWholeArray = 18 * kOneFlange;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a program started on the next line reads the whole text. An existing file is replaced.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Generates a sample and counts it with the examples' definitions.
std::string counted_sample(const std::filesystem::path& dir, const std::string& name,
                           const std::vector<std::string>& generator_args,
                           const std::string& definitions = EXAMPLES_DIR "/efficiency.txt") {
  // The sample stays in `dir` beside the results, under the same name: the weighted test counts
  // power.root a second time. Two calls with one name in one folder overwrite each other's files.
  const auto sample = (dir / (name + ".root")).string();
  const auto results = (dir / (name + ".csv")).string();
  std::vector<std::string> args = {"-o", sample};
  args.insert(args.end(), generator_args.begin(), generator_args.end());
  const auto generated = run_program(GENERATE_SAMPLE, args);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so needs a void
  // function. After a failure the path is still returned, and the caller goes on with it.
  EXPECT_EQ(generated.exit_status, 0) << generated.err;
  const auto counted = run_program(QELEFFICIENCY_PATH, {"-D", EXAMPLES_DIR "/exogam.txt", "-E",
                                                        definitions, "-I", sample, "-O", results});
  EXPECT_EQ(counted.exit_status, 0) << counted.err;
  return results;
}

struct Parameter {
  double value, uncertainty;
};
// Keeps the order of the JSON array, so for a loglog fit index k is the coefficient of ln(x /
// x0)^k, which the tests rely on when they compare p[0] and p[1].
std::vector<Parameter> parameters_of(const nlohmann::json& json) {
  std::vector<Parameter> parameters;
  for (const auto& p : json["parameters"]) parameters.push_back({p["value"], p["uncertainty"]});
  return parameters;
}

// ln eps of a loglog fit, from its parameters file.
double loglog_at(const nlohmann::json& json, double x) {
  // ln eps is the sum of a_k u^k, with x0 taken from the file, not from the caller. For x0 = 300,
  // a = (-1.2, -0.6) and x = 1000, u = 1.204 and the sum is -1.2 - 0.722 = -1.922, an efficiency
  // of 0.146.
  const double u = std::log(x / json["x0"].get<double>());
  double f = 0, power = 1;
  // The comma expression raises the power only after the term is added, so the first parameter is
  // multiplied by u^0 = 1.
  for (const auto& p : json["parameters"]) f += p["value"].get<double>() * power, power *= u;
  return f;
}

// The efficiencies qelfit prints for --at: "at x = 200: efficiency 0.3 +- 0.001".
struct AtLine {
  double x, eps, error;
};
// Only lines on which all three numbers convert are kept, in the order printed; the rest of the
// program's output is passed over. Since a changed output format would give an empty list and no
// error, callers must also check how many lines they got.
std::vector<AtLine> at_lines(const std::string& out) {
  std::vector<AtLine> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    AtLine at{};
    if (std::sscanf(line.c_str(), "at x = %lf: efficiency %lf +- %lf", &at.x, &at.eps, &at.error) ==
        3)
      lines.push_back(at);
  }
  return lines;
}

// Generating and counting the two samples is the costly part, so it is done once for the suite and
// the tests share the folder and both results files. Tests must not alter power.root, power.csv or
// turnover.csv, and each needs file names of its own for what it writes there.
class QelFit : public ::testing::Test {
 protected:
  // Runs before the first test of the suite, so even one test selected alone pays for both
  // samples. The folder must come first, as both samples are written into it.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // ln p = -1.2 - 0.6 ln(E / 300): 0.58 at 100 keV, 0.12 at 1500 keV.
    power_law_ = new std::string(counted_sample(
        dir_->path(), "power",
        {"-n", "400000", "--range", "100", "1500", "--efficiency-model", "loglog:300:-1.2,-0.6"}));
    // Starts at 20 keV, not 100, so that the sample holds the falling low-energy side of the
    // curve; without it there would be no turnover to tell the two models apart.
    turnover_ = new std::string(
        counted_sample(dir_->path(), "turnover",
                       {"-n", "1000000", "--range", "20", "1500", "--efficiency-model",
                        "radware:12.2,3,-1,11.5,-0.6,-0.02,15"}));
  }
  static void TearDownTestSuite() {
    delete power_law_;
    delete turnover_;
    delete dir_;
  }
  // Only forms the name in the shared folder and creates nothing. It needs dir_, so it can be
  // called from SetUpTestSuite on, but not from a static initializer.
  static std::string path(const std::string& name) { return (dir_->path() / name).string(); }

  // Pointers, so that nothing is created before SetUpTestSuite runs; until then all three are
  // null. The strings hold the paths of the results files, not their contents.
  static TempDir* dir_;
  static std::string* power_law_;
  static std::string* turnover_;
};
TempDir* QelFit::dir_ = nullptr;
std::string* QelFit::power_law_ = nullptr;
std::string* QelFit::turnover_ = nullptr;

TEST_F(QelFit, LoglogRecoversTheGeneratorsCurve) {
  struct Block {
    std::string flange;
    double part;
  };
  // Both blocks come from one sample and must give the same slope; only a0 differs, by the block's
  // part of all directions: -1.2 - 0.611 = -1.811 for the array and -1.2 - 3.501 = -4.701 for
  // flange 7.
  for (const auto& block : {Block{"all", kWholeArray}, Block{"7", kOneFlange}}) {
    SCOPED_TRACE("block " + block.flange);
    const auto json_path = path("p-" + block.flange + ".json");
    const auto curve_path = path("c-" + block.flange + ".csv");
    const auto residuals_path = path("r-" + block.flange + ".csv");
    const auto run = run_program(QELFIT_PATH, {*power_law_,   "-e",          "FullEnergyVsEnergy",
                                               "--flange",    block.flange,  "-m",
                                               "loglog:1",    "--x0",        "300",
                                               "--range",     "100",         "1500",
                                               "--at",        "200,1000",    "--parameters",
                                               json_path,     "--curve",     curve_path,
                                               "--residuals", residuals_path});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto json = nlohmann::json::parse(read_file(json_path));
    EXPECT_EQ(json["model"], "loglog:1");
    EXPECT_EQ(json["x0"], 300.0);
    // Bins 10 keV wide from 100 to 1500 keV: 1400 / 10 = 140, each with entries.
    EXPECT_EQ(json["bins"], 140);
    const auto p = parameters_of(json);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].value, -1.2 + std::log(block.part), 3 * p[0].uncertainty);
    EXPECT_NEAR(p[1].value, -0.6, 3 * p[1].uncertainty);

    // --at: the curve of the parameters, its error by the delta method from
    // the covariance written.
    const auto at = at_lines(run.out);
    ASSERT_EQ(at.size(), 2u) << run.out;
    for (const auto& line : at) {
      const double eps = std::exp(loglog_at(json, line.x));
      const double u = std::log(line.x / 300);
      const auto& c = json["covariance"];
      // The derivatives of ln eps are 1 for a0 and u for a1, so its variance is C00 + 2u C01 + u²
      // C11; at x = 1000, u = 1.204. The error of eps itself is eps times the root of that, as d
      // eps = eps d(ln eps). The covariance term cannot be dropped: away from x0 it is part of the
      // error.
      const double variance =
          c[0][0].get<double>() + 2 * u * c[0][1].get<double>() + u * u * c[1][1].get<double>();
      // These numbers are read back from printed text, so they are compared to 1e-5 of their
      // value; the curve file below is held to 1e-12.
      EXPECT_NEAR(line.eps, eps, 1e-5 * eps);
      EXPECT_NEAR(line.error, eps * std::sqrt(variance), 1e-5 * eps * std::sqrt(variance));
    }

    // The curve spans the fitted range; the residuals add up to the deviance.
    const auto curve = csv_rows(read_file(curve_path));
    // A heading and 200 points, with both ends of the range among them: row 1 is at 100 and row
    // 200 at 1500.
    ASSERT_EQ(curve.size(), 201u);
    EXPECT_EQ(curve[0][0], "x");
    EXPECT_EQ(std::stod(curve[1][0]), 100.0);
    EXPECT_EQ(std::stod(curve[200][0]), 1500.0);
    // Every 37th row is enough to follow the curve: rows 1, 38, 75, 112, 149 and 186.
    for (std::size_t i = 1; i < curve.size(); i += 37)
      EXPECT_NEAR(std::stod(curve[i][1]), std::exp(loglog_at(json, std::stod(curve[i][0]))), 1e-12);
    const auto residuals = csv_rows(read_file(residuals_path));
    // A heading and one row for each of the 140 fitted bins. Column 9 holds the residual whose
    // square is the bin's share of the deviance, so a bin left out or written twice would show in
    // the sum.
    ASSERT_EQ(residuals.size(), 141u);
    double sum = 0;
    for (std::size_t i = 1; i < residuals.size(); ++i)
      sum += std::pow(std::stod(residuals[i][9]), 2);
    EXPECT_NEAR(sum, json["deviance"].get<double>(), 1e-9 * sum);
  }
}

TEST_F(QelFit, RadWareFollowsTheTurnoverWhereLoglogCannot) {
  const auto json_path = path("radware.json");
  const auto run = run_program(
      QELFIT_PATH, {*turnover_, "-e", "FullEnergyVsEnergy", "-m", "radware", "--range", "20",
                    "1500", "--at", "35,60,100,200,1000", "--parameters", json_path});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto json = nlohmann::json::parse(read_file(json_path));
  // A goodness-of-fit floor: the right model may scatter, but a p-value below 0.001 would mean
  // that the curve misses the points.
  EXPECT_GT(json["p_value"].get<double>(), 1e-3);
  // The generator's curve seen by the whole array, against the fit's value.
  for (const auto& line : at_lines(run.out)) {
    // The generator's form written out again: P in ln(x / 100) rules at low energy, Q in ln(x /
    // 1000) at high, joined with the power 15. At x = 100, P = 12.2 and Q = 12.78 join to 11.87,
    // so the efficiency is 1e-6 exp(11.87) = 0.144 for a seen ray and 0.078 for the whole array.
    const double x1 = std::log(line.x / 100), y = std::log(line.x / 1000);
    const double P = 12.2 + 3 * x1 - x1 * x1, Q = 11.5 - 0.6 * y - 0.02 * y * y;
    const double truth =
        kWholeArray * 1e-6 * std::exp(std::pow(std::pow(P, -15) + std::pow(Q, -15), -1.0 / 15));
    EXPECT_NEAR(line.eps, truth, 3 * line.error) << "at " << line.x;
  }
  // Needed beside the loop above, which would pass without a single comparison if no line were
  // recognised.
  EXPECT_EQ(at_lines(run.out).size(), 5u) << run.out;

  // The counterpart of the p-value check above: the same bins fitted with a parabola in ln x must
  // be rejected, which shows that the sample is large enough to tell a wrong curve from the right
  // one.
  const auto loglog =
      run_program(QELFIT_PATH, {*turnover_, "-e", "FullEnergyVsEnergy", "-m", "loglog:2", "--range",
                                "20", "1500", "--parameters", path("loglog.json")});
  ASSERT_EQ(loglog.exit_status, 0) << loglog.err;
  EXPECT_LT(nlohmann::json::parse(read_file(path("loglog.json")))["p_value"].get<double>(), 1e-6);
}

// A source's entries sit at its lines, not at the bins' centres: placed at
// the lines, the fit finds the generator's built-in curve,
// min(1, 0.9 (E / 100 keV)^-0.55).
TEST_F(QelFit, LinesPlacedAtTheirEnergiesGiveTheGeneratorsCurve) {
  const auto results = counted_sample(dir_->path(), "eu152", {"-n", "1000000"});
  // With x0 at 100 keV, a0 is ln eps at 100 keV and can be compared with the 0.9 of the curve
  // directly. The value 5000 lies beyond the bins on purpose: it must bring a warning, yet neither
  // stop nor change the fit.
  const auto run = run_program(
      QELFIT_PATH, {results, "-e", "FullEnergyVsEnergy", "-m", "loglog:1", "--x0", "100", "--bin-x",
                    "121.78,244.70,344.28,411.12,443.96,778.90,867.38,964.08,1085.84,1112.08,"
                    "1408.01,5000",
                    "--parameters", path("eu152.json")});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "qelfit: warning: 1 of the 12 --bin-x values lie in no fitted bin with entries (the "
            "first: 5000)\n");
  const auto p = parameters_of(nlohmann::json::parse(read_file(path("eu152.json"))));
  // The cap of 1 in the curve acts only below about 83 keV, where 0.9 (E / 100)^-0.55 reaches 1.
  // The lowest line is at 121.78 keV, so the lines follow a pure power law with a0 = ln(0.9 ×
  // 0.543) = -0.716 and slope -0.55.
  EXPECT_NEAR(p[0].value, std::log(0.9 * kWholeArray), 3 * p[0].uncertainty);
  EXPECT_NEAR(p[1].value, -0.55, 3 * p[1].uncertainty);

  // A bin can stand at one x only, so two values in [120, 130) are an error, unlike a value that
  // meets no bin.
  const auto twice =
      run_program(QELFIT_PATH, {results, "-e", "FullEnergyVsEnergy", "--bin-x", "121.78,122"});
  EXPECT_EQ(twice.exit_status, 1);
  EXPECT_NE(twice.err.find("--bin-x 121.78 and 122 both lie in bin [120, 130)"), std::string::npos)
      << twice.err;
}

// Results counted per crystal hold a flange's block and its crystals' blocks:
// each is fitted alone. A seen ray's crystal is one of four, evenly.
// Weighted results are fitted as their effective entries: a constant weight
// gives the counts themselves, so the same fit as the unweighted run, where
// the weighted sums alone (twice the counts) would not.
TEST_F(QelFit, WeightedResultsFitTheirEffectiveEntries) {
  const auto weighted = path("weighted.csv");
  const auto definitions = path("weighted.txt");
  // The weight is 2 for every entry, whatever Theta is. With N entries the sum of weights is 2N
  // and the sum of their squares 4N, so the effective entries (2N)² / 4N are N again: 1000 entries
  // give 2000² / 4000 = 1000.
  write_text(
      definitions,
      "Efficiency FullEnergyVsEnergy Energy 150 0 1500 FullEnergy weight=\"2 + 0 * Theta\"\n");
  // Counts the sample that SetUpTestSuite left as power.root, so both results rest on the same
  // events and any difference comes from the weights.
  const auto counted =
      run_program(QELEFFICIENCY_PATH, {"-D", EXAMPLES_DIR "/exogam.txt", "-E", definitions, "-I",
                                       path("power.root"), "-O", weighted});
  ASSERT_EQ(counted.exit_status, 0) << counted.err;
  // Makes sure that the results really are weighted; if the weight were ignored, the comparison
  // below would pass without testing anything.
  ASSERT_NE(read_file(weighted).find("total_sumw2"), std::string::npos);
  std::string fitted[2];
  for (int i = 0; i < 2; ++i) {
    const auto json = path("weighted-" + std::to_string(i) + ".json");
    const auto run = run_program(
        QELFIT_PATH, {i == 0 ? *power_law_ : weighted, "-e", "FullEnergyVsEnergy", "-m", "loglog:1",
                      "--x0", "300", "--range", "100", "1500", "--parameters", json});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The parameters are compared as JSON text, so values and uncertainties must agree to the last
    // digit written, not just within a tolerance.
    fitted[i] = nlohmann::json::parse(read_file(json))["parameters"].dump();
  }
  EXPECT_EQ(fitted[1], fitted[0]);
}

TEST_F(QelFit, CrystalBlocksAreFittedApartFromTheirFlange) {
  const auto sample = path("crystals.root");
  const auto results = path("crystals.csv");
  ASSERT_EQ(run_program(GENERATE_SAMPLE, {"-o", sample, "-n", "1000000", "--crystals"}).exit_status,
            0);
  // The flange is counted as DetID + 1 while the crystal is taken as it is, so flanges and
  // crystals are numbered differently: flange 3 is DetID 2, and its crystals run from 0 to 3.
  const auto counted =
      run_program(QELEFFICIENCY_PATH,
                  {"-D", EXAMPLES_DIR "/exogam.txt", "-E", EXAMPLES_DIR "/efficiency.txt", "-I",
                   sample, "-O", results, "--flange", "DetID + 1", "--crystal", "Crystal"});
  ASSERT_EQ(counted.exit_status, 0) << counted.err;
  const std::string lines =
      "121.78,244.70,344.28,411.12,443.96,778.90,867.38,964.08,1085.84,1112.08,1408.01";
  struct Block {
    std::vector<std::string> args;
    double part;
  };
  // The same flange is fitted whole and for one crystal. A quarter of the rays lowers a0 by ln 4 =
  // 1.386, from -3.607 to -4.993, and leaves the slope at -0.55; a fit that mixed the blocks would
  // miss one of the two.
  for (const auto& block : {Block{{"--flange", "3"}, kOneFlange},
                            Block{{"--flange", "3", "--crystal", "2"}, kOneFlange / 4}}) {
    SCOPED_TRACE(block.args.back());
    std::vector<std::string> args = {
        results, "-e",           "FullEnergyVsEnergy", "-m", "loglog:1", "--x0", "100", "--bin-x",
        lines,   "--parameters", path("crystal.json")};
    args.insert(args.end(), block.args.begin(), block.args.end());
    const auto run = run_program(QELFIT_PATH, args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto json = nlohmann::json::parse(read_file(path("crystal.json")));
    EXPECT_EQ(json["bins"], 11);
    const auto p = parameters_of(json);
    EXPECT_NEAR(p[0].value, std::log(0.9 * block.part), 3 * p[0].uncertainty);
    EXPECT_NEAR(p[1].value, -0.55, 3 * p[1].uncertainty);
  }
  // Asking for a crystal that is not there must name the blocks that this flange does have, and
  // not fall back on the flange's own block.
  const auto missing = run_program(
      QELFIT_PATH, {results, "-e", "FullEnergyVsEnergy", "--flange", "3", "--crystal", "5"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_NE(missing.err.find("has no block '3 crystal 5'; it holds '3 crystal 0', '3 crystal 1', "
                             "'3 crystal 2', '3 crystal 3'"),
            std::string::npos)
      << missing.err;
}

TEST_F(QelFit, ExtrapolationWarnsAndGivesTheCurvesValue) {
  // One value outside the range and one inside: only the first is counted in the warning, and the
  // exit status stays 0. They are given in falling order, so at[0] being the one at 2000 also
  // shows that the output keeps the order of the command line.
  const auto run = run_program(
      QELFIT_PATH, {*power_law_, "-e", "FullEnergyVsEnergy", "-m", "loglog:1", "--range", "100",
                    "1500", "--at", "2000,500", "--parameters", path("x.json")});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "qelfit: warning: 1 of the 2 --at values lie outside the fitted range [100, 1500]: "
            "their efficiencies are extrapolated\n");
  const auto json = nlohmann::json::parse(read_file(path("x.json")));
  const auto at = at_lines(run.out);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0].eps, std::exp(loglog_at(json, 2000)), 1e-5 * at[0].eps);
}

TEST_F(QelFit, BadInputsGiveOneMessageAndNoResult) {
  // The condition holds for every ray, so passed equals total in each bin and the likelihood is
  // greatest at an efficiency of 1, the edge of what the binomial form allows.
  write_text(path("always.txt"), "Efficiency Always Energy 14 100 1500 \"Energy > 0\"\n");
  const auto all_passed = counted_sample(
      dir_->path(), "always", {"-n", "20000", "--range", "100", "1500"}, path("always.txt"));
  write_text(path("at.txt"), "100 200\n300,abc\n");
  // One flange's block twice: its bins would count twice.
  std::string twice =
      "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
      "x_mean_passed\n";
  {
    std::istringstream rows(read_file(*power_law_));
    std::string block;
    for (std::string line; std::getline(rows, line);)
      if (line.rfind("FullEnergyVsEnergy,3,", 0) == 0) block += line + '\n';
    twice += block + block;
    write_text(path("twice.csv"), twice);
  }
  // An efficiency of two variables: cells of x (one bin over [0, 1)) and y.
  {
    std::string map =
        "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,"
        "y_low,y_high\n";
    // Nine cells, three along each axis with those below and above it. They hold no entries and
    // leave efficiency and errors blank: the file must be refused for its y columns, before its
    // counts matter.
    for (const char* y : {"-inf,0", "0,1", "1,inf"})
      for (const char* x : {"-inf,0", "0,1", "1,inf"})
        map += std::string("Map,all,") + x + ",0,0,,,," + y + "\n";
    write_text(path("map.csv"), map);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string& results = *power_law_;
  // Each case is wrong in one way. Flange 19 is one beyond the 18; the range 100 to 120 holds two
  // bins for three parameters; ./power.csv is the results file spelled differently, so comparing
  // the paths as text would not find it. Exit status 2 is expected for the unknown model and for
  // --crystal without --flange, 1 for the others.
  const std::vector<Case> cases = {
      {{results, "-e", "FullEnergyVsEnergi"},
       1,
       "holds no efficiency 'FullEnergyVsEnergi'; it holds 'FullEnergyVsEnergy', "
       "'FullEnergyVsTheta'"},
      {{results, "-e", "FullEnergyVsEnergy", "--flange", "19"},
       1,
       "efficiency 'FullEnergyVsEnergy' has no block '19'"},
      {{results}, 1, "holds 2 efficiencies; name the one to fit with -e"},
      {{results, "-e", "FullEnergyVsEnergy", "-m", "loglog:2", "--range", "100", "120"},
       1,
       "2 bins with entries, fewer than the 3 parameters of loglog:2"},
      {{results, "-e", "FullEnergyVsEnergy", "--range", "2000", "3000"},
       1,
       "has no bin inside --range [2000, 3000]"},
      // A power law has no turnover: the RadWare form's low side is free.
      {{results, "-e", "FullEnergyVsEnergy", "-m", "radware", "--range", "100", "1500"},
       1,
       "the fit of radware does not converge"},
      {{all_passed, "-m", "loglog:1"}, 1, "the fit reaches an efficiency of 1 at a bin"},
      {{results, "-e", "FullEnergyVsEnergy", "--range", "100", "1500", "--at", "0"},
       1,
       "--at 0: the curve is defined above 0 only"},
      {{results, "-e", "FullEnergyVsEnergy", "--range", "100", "1500", "--at-file", path("at.txt")},
       1,
       "at.txt:2: 'abc' is not a number"},
      {{path("missing.csv")}, 1, "missing.csv"},
      {{path("twice.csv"), "--flange", "3"},
       1,
       "twice.csv:154: efficiency 'FullEnergyVsEnergy', block '3' holds bin [-inf, 0) a second "
       "time"},
      {{path("map.csv")},
       1,
       "map.csv: efficiency 'Map' is an efficiency of two variables (Efficiency2D): qelfit fits "
       "efficiencies of one variable"},
      {{results, "-m", "cubic"}, 2, "model 'cubic' is not one of loglog:N"},
      {{results, "-e", "FullEnergyVsEnergy", "--crystal", "1"}, 2, "--crystal needs --flange N"},
      {{results, "-e", "FullEnergyVsEnergy", "--curve", path("./power.csv")},
       1,
       "--curve names the same file as the results file"},
      {{results, "-e", "FullEnergyVsEnergy", "--curve", path("same.csv"), "--residuals",
        path("same.csv")},
       1,
       "--residuals names the same file as --curve"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + ' ';
    SCOPED_TRACE(line);
    std::vector<std::string> args = c.args;
    // Each case also asks for a parameters file, so that its absence afterwards shows that nothing
    // was written. The name is the same for all, so a file left by one case would fail the later
    // ones too.
    args.insert(args.end(), {"--parameters", path("bad.json")});
    const auto run = run_program(QELFIT_PATH, args);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // rfind from position 0 tests the beginning only: the message must start with the program's
    // name.
    EXPECT_EQ(run.err.rfind("qelfit: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(path("bad.json")));
  }
}

// The plot script draws the fit's files; its last panel holds the residuals.
TEST_F(QelFit, PlotScriptDrawsTheCurveAndTheResiduals) {
  if (std::string(GNUPLOT).empty()) GTEST_SKIP() << "gnuplot not found at configure time";
  const auto run = run_program(
      QELFIT_PATH, {*power_law_, "-e", "FullEnergyVsEnergy", "--range", "100", "1500", "--curve",
                    path("plot-curve.csv"), "--residuals", path("plot-residuals.csv")});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto png = path("fit.png");
  // gnuplot carries out its arguments in order: the first -e sets the variables that the script
  // reads, and the second prints after the script is done, when the GPVAL_DATA values describe the
  // last plot drawn, the residuals.
  const auto plot = run_program(
      GNUPLOT, {"-e",
                "curve='" + path("plot-curve.csv") + "'; residuals='" + path("plot-residuals.csv") +
                    "'; png='" + png + "'; definitions='" EXAMPLES_DIR "/efficiency.txt'",
                EXAMPLES_DIR "/plot-fit.gp", "-e",
                "print x_label; print x_log, y_log; "
                "print GPVAL_DATA_X_MIN, GPVAL_DATA_X_MAX, GPVAL_DATA_Y_MIN, GPVAL_DATA_Y_MAX"});
  ASSERT_EQ(plot.exit_status, 0) << plot.err;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  // gnuplot's print writes to standard error unless told otherwise, so the values are read from
  // there and not from the output.
  std::istringstream printed(plot.err);
  // The x axis titled with the quantity and unit the definitions give, and
  // both axes logarithmic for that energy.
  std::string label;
  int x_log = -1, y_log = -1;
  // The title holds a blank, so it is read as a whole line before the numbers are taken with >>.
  std::getline(printed, label);
  EXPECT_EQ(label, "Energy (keV)");
  ASSERT_TRUE(printed >> x_log >> y_log) << plot.err;
  EXPECT_EQ(x_log, 1);
  EXPECT_EQ(y_log, 1);
  ASSERT_TRUE(printed >> x_min >> x_max >> y_min >> y_max) << plot.err;
  const auto rows = csv_rows(read_file(path("plot-residuals.csv")));
  double lowest = HUGE_VAL, highest = -HUGE_VAL;
  double first_x = HUGE_VAL, last_x = -HUGE_VAL;  // the points at their bins' mean x
  for (std::size_t i = 1; i < rows.size(); ++i) {
    lowest = std::min(lowest, std::stod(rows[i][9]));
    highest = std::max(highest, std::stod(rows[i][9]));
    first_x = std::min(first_x, std::stod(rows[i][2]));
    last_x = std::max(last_x, std::stod(rows[i][2]));
  }
  // Each bin at the mean x of its entries, as the results give it.
  std::map<std::string, std::string> mean_of_bin;
  // Keyed by the lower edge as text, so that the mean x in column 9 is compared as written, with
  // no rounding. The conditions leave out the heading, the other efficiency and the single
  // flanges' blocks.
  for (const auto& r : csv_rows(read_file(*power_law_)))
    if (r.size() == 11 && r[0] == "FullEnergyVsEnergy" && r[1] == "all") mean_of_bin[r[2]] = r[9];
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][2], mean_of_bin[rows[i][0]]);
  EXPECT_GT(first_x, 100.0);  // inside the first bin [100, 110), the last [1490, 1500)
  EXPECT_LT(last_x, 1500.0);
  EXPECT_NEAR(x_min, first_x, 1e-9 * first_x);
  EXPECT_NEAR(x_max, last_x, 1e-9 * last_x);
  // The expected y range takes in 0 even if all residuals have one sign.
  EXPECT_NEAR(y_min, std::min(lowest, 0.0), 1e-9);
  EXPECT_NEAR(y_max, std::max(highest, 0.0), 1e-9);
  // The first four bytes of the PNG signature; an empty file or an error text would not have them.
  EXPECT_EQ(read_file(png).substr(0, 4), "\x89PNG");
}

TEST(GenerateSampleModel, RefusesAModelItCannotDraw) {
  TempDir dir;
  // Each is refused for a reason of its own: no coefficients, an x0 of 0, which ln(x / x0) cannot
  // take, a coefficient that is no number, three RadWare parameters instead of seven, a last one
  // of 0, which the exponent -1/G would divide by, and an unknown name.
  for (const std::string model : {"loglog:100", "loglog:0:1", "loglog:100:1,x", "radware:1,2,3",
                                  "radware:1,2,3,4,5,6,0", "power"}) {
    SCOPED_TRACE(model);
    const auto run = run_program(
        GENERATE_SAMPLE, {"-o", (dir.path() / "s.txt").string(), "--efficiency-model", model});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find("--efficiency-model: model '" + model + "' is not loglog:X0:"),
              std::string::npos)
        << run.err;
    // The model must be refused before the output is opened, so that no empty sample is left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.txt"));
  }
}

// The 68 % intervals through the whole chain (generator, counting, fit) over
// 200 samples: some 200 runs of each program, so only on request.
TEST(QelFitCoverage, IntervalsOfTheProgramsCoverTheTruth) {
  // Only the presence of the variable counts, so any value starts the long run, even 0.
  if (std::getenv("QEL_LONG_TESTS") == nullptr)
    GTEST_SKIP() << "the 200-sample run of generate_sample, qelefficiency and qelfit is long; "
                    "set QEL_LONG_TESTS=1 to run it";
  TempDir dir;
  int covered_a0 = 0, covered_a1 = 0;
  // The seed is the only thing that changes, which makes the samples independent and each of them
  // repeatable. The files are overwritten in every round, so the folder holds one sample at a
  // time.
  for (int seed = 1; seed <= 200; ++seed) {
    const auto results =
        counted_sample(dir.path(), "s",
                       {"-n", "40000", "-s", std::to_string(seed), "--range", "100", "1500",
                        "--efficiency-model", "loglog:300:-1.2,-0.6"});
    const auto json_path = (dir.path() / "s.json").string();
    const auto run =
        run_program(QELFIT_PATH, {results, "-e", "FullEnergyVsEnergy", "-m", "loglog:1", "--x0",
                                  "300", "--range", "100", "1500", "--parameters", json_path});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto p = parameters_of(nlohmann::json::parse(read_file(json_path)));
    // A comparison adds 1 or 0. The truth for a0 includes the array's part, -1.2 - 0.611 = -1.811.
    covered_a0 += std::fabs(p[0].value - (-1.2 + std::log(kWholeArray))) < p[0].uncertainty;
    covered_a1 += std::fabs(p[1].value + 0.6) < p[1].uncertainty;
  }
  for (const int covered : {covered_a0, covered_a1}) {
    // Of 200 intervals 136 should cover the truth, with a standard deviation of √(200 × 0.68 ×
    // 0.32) = 6.6; the limits lie 16 either way. The upper one matters as much as the lower: too
    // many covered means that the uncertainties are too large.
    EXPECT_GE(covered, 120);
    EXPECT_LE(covered, 152);
  }
}

}  // namespace
