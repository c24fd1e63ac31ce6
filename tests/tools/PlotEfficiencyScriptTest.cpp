/*
 * Runs the plotting script in a real gnuplot process and checks what it drew through the variables
 * left behind, not by comparing pictures. A test writes its definitions, and where needed its own
 * results, into a temporary directory and passes their paths as gnuplot assignments ahead of the
 * script. Statements placed after the script then print its variables and gnuplot's data and axis
 * ranges, which the test parses and compares. Most of this goes through draw(), which expects a
 * successful run; refused settings and the heat map, which need other output, start gnuplot
 * themselves. The sample values are chosen so that a wrongly drawn row would move a range.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::TempDir;

// What the script drew: the x axis title, the flange blocks drawn, the
// number of panels and whether the axes are logarithmic, the (last panel's)
// data's x and y ranges and the x axis range.
struct Drawing {
  std::string x_label;
  std::string blocks;
  // The -1 start of the two log flags matches neither 0 nor 1, the values the tests expect, so
  // output that ends early cannot pass for linear axes.
  int panels = 0, x_log = -1, y_log = -1;
  double data_x_min = 0, data_x_max = 0, data_y_min = 0, data_y_max = 0;
  // Kept apart from the data range because the script pads the axis: the data range shows which
  // points were drawn, the axis range how much room they got.
  double axis_x_min = 0, axis_x_max = 0;
  bool png = false;
};

// Runs the script once with `settings` and returns what it reported. The settings follow the
// default csv and png assignments, so a test can replace the fixture by assigning csv again: the
// later assignment wins.
Drawing draw(const TempDir& dir, const std::string& settings) {
  const auto png = dir.path() / "efficiency.png";
  // gnuplot handles its arguments in order within one session: the assignments must come before
  // the script that reads them, and the print statements after it, when the plot has set the
  // GPVAL_ variables.
  const auto result = testing_support::run_program(
      GNUPLOT, {"-e", "csv='" RESULTS_FIXTURE "'; png='" + png.string() + "'; " + settings,
                PLOT_SCRIPT, "-e",
                "print x_label; print blocks; print panels, x_log, y_log; "
                "print GPVAL_DATA_X_MIN, GPVAL_DATA_X_MAX, "
                "GPVAL_DATA_Y_MIN, GPVAL_DATA_Y_MAX, GPVAL_X_MIN, GPVAL_X_MAX"});
  // An ASSERT macro returns without a value and so cannot stand in a function that returns a
  // Drawing. After a failed run the parsing goes on, and the caller's own checks may fail as well.
  EXPECT_EQ(result.exit_status, 0) << result.err;
  Drawing d;
  // gnuplot's print writes to standard error unless told otherwise, hence err and not out. The
  // first two lines are read whole because a title or a block list can hold spaces, as in "Energy
  // (keV)" or "5 7"; the numbers after them are split at white space.
  std::istringstream out(result.err);
  std::getline(out, d.x_label);
  std::getline(out, d.blocks);
  EXPECT_TRUE(out >> d.panels >> d.x_log >> d.y_log) << result.err;
  EXPECT_TRUE(out >> d.data_x_min >> d.data_x_max >> d.data_y_min >> d.data_y_max >> d.axis_x_min >>
              d.axis_x_max)
      << result.err;
  // A PNG file begins with the byte 0x89 and the letters PNG, so this tells a written picture from
  // an empty file or an error text without judging its contents.
  d.png = testing_support::read_file(png).substr(0, 4) == "\x89PNG";
  return d;
}

// Gives each test a new directory and a definitions file of two efficiencies, one over energy and
// one over an angle. GoogleTest builds a fresh fixture object for every test, so files written by
// one do not reach another.
class PlotEfficiencyScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without gnuplot reports
    // skipped tests and not failed ones.
    if (std::string(GNUPLOT).empty()) GTEST_SKIP() << "gnuplot not found at configure time";
    // These definitions state no unit on purpose: titles stay bare branch names and the axes stay
    // linear, which the unit and log-axis tests use as their contrast. The energy bins are 1500 /
    // 150 = 10 keV wide, as in the fixture's rows.
    definitions_ = dir_.write("efficiency.txt",
                              "# the run's efficiencies\n"
                              "Efficiency FullEnergyVsEnergy Energy 150 0 1500 FullEnergy\n"
                              "Efficiency FullEnergyVsTheta Theta 36 0 3.14159265358979 "
                              "FullEnergy\n")
                       .string();
  }
  TempDir dir_;
  std::string definitions_;
};

TEST_F(PlotEfficiencyScript, DrawsOnlyTheWholeArrayBinsWithValuesAndTheirErrorBars) {
  // The fixture's drawable points: 115 keV at 0.5 (-0.1, +0.15) and 505 keV at
  // 0.2 (-0.05, +0.17), their bars across their bins [110, 120) and [500,
  // 510) (results without x_mean: the points at the bins' centres). The
  // underflow, overflow, empty, per-flange and angle rows lie outside those
  // ranges, so any of them drawn would show.
  const Drawing d = draw(dir_, "definitions='" + definitions_ + "'");
  EXPECT_EQ(d.blocks, "all");
  EXPECT_EQ(d.panels, 1);
  EXPECT_DOUBLE_EQ(d.data_x_min, 110.0);
  EXPECT_DOUBLE_EQ(d.data_x_max, 510.0);
  // The lower limit is the 505 keV point less its error, 0.2 - 0.05 = 0.15; the upper is the 115
  // keV point plus its error, 0.5 + 0.15 = 0.65.
  EXPECT_DOUBLE_EQ(d.data_y_min, 0.15);
  EXPECT_DOUBLE_EQ(d.data_y_max, 0.65);
  EXPECT_TRUE(d.png);
}

TEST_F(PlotEfficiencyScript, PadsTheXRangeSoThatTheOuterErrorBarsClearTheFrame) {
  // The outer points' bars reach their bins' edges: the frame clears them.
  const Drawing d = draw(dir_, "definitions='" + definitions_ + "'");
  EXPECT_LT(d.axis_x_min, d.data_x_min);
  EXPECT_GT(d.axis_x_max, d.data_x_max);
  // With data from 110 keV the axis must start between 60 and 110: some padding, but less than 50
  // keV of it.
  EXPECT_GT(d.axis_x_min, d.data_x_min - 50.0) << "padded, not lost in white space";
}

// One row of the title test; `what` names the row in a failure message.
struct LabelCase {
  const char* what;
  std::string settings;  // after the definitions setting
  const char* x_label;
};

TEST_F(PlotEfficiencyScript, TitlesTheXAxisWithTheDefinitionsXBranch) {
  const LabelCase cases[] = {
      {"energy", "", "Energy"},
      {"angle", "efficiency_name='FullEnergyVsTheta'", "Theta"},
      {"given label", "x_label='Polar angle (rad)'", "Polar angle (rad)"},
  };
  for (const auto& c : cases) {
    // The trace also labels failures raised inside draw(), which would otherwise not tell which
    // case was running.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw(dir_, "definitions='" + definitions_ + "'; " + c.settings).x_label, c.x_label);
  }
  // Without the efficiency file the efficiency's own name titles the axis.
  EXPECT_EQ(draw(dir_, "definitions='" + (dir_.path() / "none.txt").string() + "'").x_label,
            "FullEnergyVsEnergy");
}

TEST_F(PlotEfficiencyScript, AddsTheUnitTheDefinitionsStateToTheTitle) {
  // The first definition puts a quoted selection, with spaces and a comparison sign in it, before
  // the unit, so the unit has to be found after a quoted option and with its own quotes removed.
  // The second gives the unit without quotes.
  const std::string units =
      "Efficiency FullEnergyVsEnergy Energy 150 0 1500 FullEnergy select=\"Theta < 1.5\" "
      "unit=\"keV\"\n"
      "Efficiency FullEnergyVsTheta Theta 36 0 3.14159265358979 FullEnergy unit=rad\n";
  // Each case carries its own definitions text as well as settings, since the last one needs a
  // file whose only unit stands behind a comment sign.
  struct Case {
    const char* what;
    std::string definitions;
    std::string settings;
    const char* x_label;
  };
  const Case cases[] = {
      {"quoted, after a selection", units, "", "Energy (keV)"},
      {"bare", units, "efficiency_name='FullEnergyVsTheta'", "Theta (rad)"},
      {"given label", units, "x_label='E'", "E"},
      {"in a comment only",
       "Efficiency FullEnergyVsEnergy Energy 150 0 1500 FullEnergy # unit=MeV\n", "", "Energy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is written anew for each case, which works because each gnuplot run has ended
    // before the next one starts.
    const std::string path = dir_.write("units.txt", c.definitions).string();
    // A label given by the user is expected exactly as typed: 'E' stays "E" and does not become "E
    // (keV)", though the definitions state a unit.
    EXPECT_EQ(draw(dir_, "definitions='" + path + "'; " + c.settings).x_label, c.x_label);
  }
}

TEST_F(PlotEfficiencyScript, DrawsOneCurvePerFlangeOnRequest) {
  // Flange 5's points: 5 keV at 1 (-0.17, +0) and 1495 keV at 0 (-0, +0.17),
  // their bars across [0, 10) and [1490, 1500).
  const Drawing d = draw(dir_, "definitions='" + definitions_ + "'; flanges='each'");
  // Of the flanges only those with something to draw are listed, so 'each' gives the single block
  // "5" and a single panel here.
  EXPECT_EQ(d.blocks, "5");
  EXPECT_EQ(d.panels, 1);
  EXPECT_DOUBLE_EQ(d.data_x_min, 0.0);
  EXPECT_DOUBLE_EQ(d.data_x_max, 1500.0);
  // The point at 0 has no lower error and the point at 1 no upper one, so the bars end exactly at
  // 0 and 1. The inner ends, 1 - 0.17 = 0.83 and 0 + 0.17 = 0.17, do not show in the range.
  EXPECT_DOUBLE_EQ(d.data_y_min, 0.0);
  EXPECT_DOUBLE_EQ(d.data_y_max, 1.0);
  EXPECT_TRUE(d.png);
}

TEST_F(PlotEfficiencyScript, DrawsTheFlangesNamedAndTheirCrystals) {
  // Results of a run with --crystal: the crystal column last, empty outside
  // a crystal's rows. Each block has one point, whose error bar spans its y
  // range; several blocks are as many panels, the last one's range given.
  const auto csv = dir_.write(
      "crystals.csv",
      "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,crystal\n"
      "FullEnergyVsEnergy,all,110,120,10,5,0.5,0.1,0.15,\n"
      "FullEnergyVsEnergy,5,110,120,10,4,0.4,0.1,0.1,\n"
      "FullEnergyVsEnergy,5,110,120,10,1,0.1,0.05,0.05,0\n"
      "FullEnergyVsEnergy,5,110,120,10,3,0.3,0.08,0.08,2\n"
      "FullEnergyVsEnergy,7,110,120,10,2,0.2,0.1,0.15,\n"
      "FullEnergyVsEnergy,7,110,120,10,1,0.1,0.1,0.6,1\n");
  // y_min and y_max are the last panel's point less and plus its errors, because gnuplot's range
  // variables describe the latest plot.
  struct Case {
    std::string settings;
    const char* blocks;
    int panels;
    double y_min, y_max;  // of the last panel
  };
  // Blocks are written as flange or flange/crystal. In the first case flange 7 comes last: 0.2 -
  // 0.1 = 0.1 and 0.2 + 0.15 = 0.35. In the third it is crystal 2 of flange 5: 0.3 - 0.08 = 0.22
  // and 0.3 + 0.08 = 0.38. The last case asks for four combinations, but 5/1 and 7/0 have no rows,
  // so only two panels are expected.
  const Case cases[] = {
      {"flanges='each'", "5 7", 2, 0.1, 0.35},
      {"flanges='5'", "5", 1, 0.3, 0.5},
      {"flanges='5'; crystals='each'", "5/0 5/2", 2, 0.22, 0.38},
      {"flanges='each'; crystals='1'", "7/1", 1, 0.0, 0.7},
      {"flanges='5 7'; crystals='0 1'", "5/0 7/1", 2, 0.0, 0.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // This csv assignment comes after the one draw() makes and so replaces the fixture.
    const Drawing d =
        draw(dir_, "csv='" + csv.string() + "'; definitions='" + definitions_ + "'; " + c.settings);
    EXPECT_EQ(d.blocks, c.blocks);
    EXPECT_EQ(d.panels, c.panels);
    // The limits are sums and differences of decimals that have no exact binary form, so they are
    // compared within a small tolerance.
    EXPECT_NEAR(d.data_y_min, c.y_min, 1e-12);
    EXPECT_NEAR(d.data_y_max, c.y_max, 1e-12);
    EXPECT_TRUE(d.png);
  }
  // A flange named in results without the crystal column.
  EXPECT_EQ(draw(dir_, "definitions='" + definitions_ + "'; flanges='5'").blocks, "5");
  // Crystals asked for where there are none, or without flanges.
  for (const auto& [settings, message] :
       {std::pair<std::string, std::string>{
            "flanges='5'; crystals='each'",
            "plot-efficiency: " RESULTS_FIXTURE
            " holds no per-crystal rows of FullEnergyVsEnergy for flanges '5'"},
        {"crystals='each'",
         "plot-efficiency: crystals='each' needs flanges ('each' or a list such as '3')"}}) {
    // draw() expects exit status 0, so the refused settings are run directly.
    const auto png = dir_.path() / "none.png";
    const auto result = testing_support::run_program(
        GNUPLOT,
        {"-e", "csv='" RESULTS_FIXTURE "'; png='" + png.string() + "'; " + settings, PLOT_SCRIPT});
    EXPECT_EQ(result.exit_status, 1) << settings;
    // The whole of standard error is compared, so an extra gnuplot warning next to the message
    // would fail the test too.
    EXPECT_EQ(result.err, message + "\n");
  }
}

TEST_F(PlotEfficiencyScript, FindsTheCrystalColumnByTheHeader) {
  // Weighted results: total_sumw2,passed_sumw2 stand where the crystal column
  // stands in unweighted ones, and the crystal comes after them.
  const auto csv = dir_.write(
      "weighted.csv",
      "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,total_sumw2,"
      "passed_sumw2,crystal\n"
      "FullEnergyVsEnergy,all,110,120,10,5,0.5,0.1,0.15,10,5,\n"
      "FullEnergyVsEnergy,5,110,120,10,4,0.4,0.1,0.1,10,4,\n"
      "FullEnergyVsEnergy,5,110,120,10,1,0.1,0.05,0.05,10,1,0\n");
  // The tenth column holds total_sumw2 here, 10 in each row, and the crystal is the twelfth.
  // Taking the tenth for the crystal would make the whole-array row look like one of crystal 10.
  const auto settings = "csv='" + csv.string() + "'; definitions='" + definitions_ + "'; ";
  const Drawing whole = draw(dir_, settings);
  EXPECT_EQ(whole.blocks, "all");
  EXPECT_DOUBLE_EQ(whole.data_y_max, 0.65);
  // Two rows belong to flange 5; only the one with 0 in its last column is a crystal's, hence the
  // one block 5/0.
  EXPECT_EQ(draw(dir_, settings + "flanges='5'; crystals='each'").blocks, "5/0");
}

TEST_F(PlotEfficiencyScript, DrawsATwoVariableEfficiencyAsAHeatMapOfOneBlock) {
  // Cells of x (2 bins over [0, 10)) by y (2 over [0, 4)): y_low,y_high after
  // the crystal column. The under- and overflow cells hold 1 and the empty one
  // none, so that any of them drawn would show in the ranges.
  const auto csv = dir_.write("map.csv",
                              "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,"
                              "error_high,crystal,y_low,y_high\n"
                              "FullEnergyVsEnergy,all,110,120,10,5,0.5,0.1,0.15,,,\n"
                              "Map,all,-inf,0,3,3,1,0.1,0,,-inf,0\n"
                              "Map,all,0,5,0,0,,,,,-inf,0\n"
                              "Map,all,5,10,3,3,1,0.1,0,,-inf,0\n"
                              "Map,all,10,inf,3,3,1,0.1,0,,-inf,0\n"
                              "Map,all,-inf,0,3,3,1,0.1,0,,0,2\n"
                              "Map,all,0,5,10,2,0.2,0.1,0.1,,0,2\n"
                              "Map,all,5,10,10,4,0.4,0.1,0.1,,0,2\n"
                              "Map,all,10,inf,3,3,1,0.1,0,,0,2\n"
                              "Map,all,-inf,0,3,3,1,0.1,0,,2,4\n"
                              "Map,all,0,5,10,6,0.6,0.1,0.1,,2,4\n"
                              "Map,all,5,10,0,0,,,,,2,4\n"
                              "Map,all,10,inf,3,3,1,0.1,0,,2,4\n"
                              "Map,all,-inf,0,3,3,1,0.1,0,,4,inf\n"
                              "Map,all,0,5,3,3,1,0.1,0,,4,inf\n"
                              "Map,all,5,10,3,3,1,0.1,0,,4,inf\n"
                              "Map,all,10,inf,3,3,1,0.1,0,,4,inf\n"
                              "Map,5,-inf,0,0,0,,,,,-inf,0\n"
                              "Map,5,0,5,0,0,,,,,-inf,0\n"
                              "Map,5,5,10,0,0,,,,,-inf,0\n"
                              "Map,5,10,inf,0,0,,,,,-inf,0\n"
                              "Map,5,-inf,0,0,0,,,,,0,2\n"
                              "Map,5,0,5,0,0,,,,,0,2\n"
                              "Map,5,5,10,10,9,0.9,0.1,0.1,,0,2\n"
                              "Map,5,10,inf,0,0,,,,,0,2\n"
                              "Map,5,-inf,0,0,0,,,,,2,4\n"
                              "Map,5,0,5,0,0,,,,,2,4\n"
                              "Map,5,5,10,0,0,,,,,2,4\n"
                              "Map,5,10,inf,0,0,,,,,2,4\n"
                              "Map,5,-inf,0,0,0,,,,,4,inf\n"
                              "Map,5,0,5,0,0,,,,,4,inf\n"
                              "Map,5,5,10,0,0,,,,,4,inf\n"
                              "Map,5,10,inf,0,0,,,,,4,inf\n");
  // Only the y variable is given a unit, so the test can tell the two titles apart: "Energy" stays
  // bare while "Theta" gains "(rad)".
  const auto definitions =
      dir_.write("map.txt", "Efficiency2D Map Energy 2 0 10 Theta 2 0 4 FullEnergy yunit=rad\n");
  struct Case {
    std::string settings;
    const char* blocks;
    double x_min, x_max, y_min, y_max, cb_max;
  };
  // For the whole array the three filled cells hold 0.2, 0.4 and 0.6 and together reach over 0 to
  // 10 by 0 to 4, with 0.6 as the top of the colour scale. Flange 5 has a single filled cell, 5 to
  // 10 by 0 to 2 at 0.9, so the ranges shrink to that cell.
  const Case cases[] = {
      {"", "all", 0, 10, 0, 4, 0.6},
      {"flanges='5'", "5", 5, 10, 0, 2, 0.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // draw() reports neither the y title nor the colour range, so this test runs gnuplot with
    // print statements of its own.
    const auto png = dir_.path() / "map.png";
    const auto result = testing_support::run_program(
        GNUPLOT,
        {"-e",
         "csv='" + csv.string() + "'; png='" + png.string() +
             "'; efficiency_name='Map'; definitions='" + definitions.string() + "'; " + c.settings,
         PLOT_SCRIPT, "-e",
         "print x_label; print y_label; print blocks; print GPVAL_DATA_X_MIN, "
         "GPVAL_DATA_X_MAX, GPVAL_DATA_Y_MIN, GPVAL_DATA_Y_MAX, GPVAL_CB_MAX"});
    // In a test body ASSERT can be used, and it stops here because the output of a failed run
    // would not hold the lines read below.
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::istringstream out(result.err);
    std::string x_label, y_label, blocks;
    std::getline(out, x_label);
    std::getline(out, y_label);
    std::getline(out, blocks);
    EXPECT_EQ(x_label, "Energy");
    EXPECT_EQ(y_label, "Theta (rad)");
    EXPECT_EQ(blocks, c.blocks);
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0, cb_max = 0;
    ASSERT_TRUE(out >> x_min >> x_max >> y_min >> y_max >> cb_max) << result.err;
    EXPECT_DOUBLE_EQ(x_min, c.x_min);
    EXPECT_DOUBLE_EQ(x_max, c.x_max);
    EXPECT_DOUBLE_EQ(y_min, c.y_min);
    EXPECT_DOUBLE_EQ(y_max, c.y_max);
    // An under- or overflow cell that was drawn would raise this to 1, the value they hold.
    EXPECT_DOUBLE_EQ(cb_max, c.cb_max);
    EXPECT_EQ(testing_support::read_file(png).substr(0, 4), "\x89PNG");
  }
  // A heat map draws one block.
  const auto result = testing_support::run_program(
      GNUPLOT, {"-e",
                "csv='" + csv.string() + "'; png='" + (dir_.path() / "none.png").string() +
                    "'; efficiency_name='Map'; flanges='each'",
                PLOT_SCRIPT});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "plot-efficiency: Map is a two-variable efficiency, drawn as one block: give "
            "flanges='all' or one flange ('3'), and at most one crystal\n");
}

TEST_F(PlotEfficiencyScript, PutsThePointsAtTheMeanXAndEnergiesOnLogLogAxes) {
  // Results with the mean columns (after a crystal column): the points at
  // 121.78 and 244.7 keV, not at 125 and 245.
  const auto csv = dir_.write(
      "means.csv",
      "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,crystal,x_mean,"
      "x_mean_passed\n"
      "FullEnergyVsEnergy,all,-inf,0,0,0,,,,,,\n"
      "FullEnergyVsEnergy,all,120,130,10,5,0.5,0.1,0.1,,121.78,121.78\n"
      "FullEnergyVsEnergy,all,240,250,10,2,0.2,0.05,0.1,,244.7,244.7\n"
      "FullEnergyVsEnergy,all,250,inf,0,0,,,,,,\n");
  // The keV unit is what makes the script treat x as an energy here; the same definitions without
  // it, in definitions_, give linear axes.
  const std::string units = dir_.write("units.txt",
                                       "Efficiency FullEnergyVsEnergy Energy 150 0 1500 "
                                       "FullEnergy unit=keV\n")
                                .string();
  struct Case {
    std::string settings;
    int x_log, y_log;
  };
  // An explicit log_axes overrides the choice made from the unit: 'none' turns both logarithms off
  // and 'x' keeps only the one on x.
  const Case cases[] = {
      {"definitions='" + units + "'", 1, 1},         // an energy: log-log
      {"definitions='" + definitions_ + "'", 0, 0},  // no unit: linear
      {"definitions='" + units + "'; log_axes='none'", 0, 0},
      {"definitions='" + units + "'; log_axes='x'", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const Drawing d = draw(dir_, "csv='" + csv.string() + "'; " + c.settings);
    EXPECT_EQ(d.x_log, c.x_log);
    EXPECT_EQ(d.y_log, c.y_log);
    EXPECT_TRUE(d.png);
  }
  // The points' x alone (the bars drawn from the points' own rows): their
  // range is that of the means.
  const auto png = dir_.path() / "points.png";
  // The script's functions stay defined in the session, so stats can apply only_drawn and point_x
  // to the rows themselves. Its range and log settings are cleared first, as stats leaves out
  // values beyond the axis ranges in force; skip 1 passes over the header line.
  const auto result = testing_support::run_program(
      GNUPLOT, {"-e", "csv='" + csv.string() + "'; png='" + png.string() + "'", PLOT_SCRIPT, "-e",
                "unset logscale; set autoscale; "
                "stats csv skip 1 using (only_drawn('all', point_x(0))) nooutput; "
                "print STATS_min, STATS_max"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  double lowest = 0, highest = 0;
  std::istringstream printed(result.err);
  ASSERT_TRUE(printed >> lowest >> highest) << result.err;
  // The bin centres would give 125 and 245 here, so the two limits tell which x the points take.
  EXPECT_DOUBLE_EQ(lowest, 121.78);
  EXPECT_DOUBLE_EQ(highest, 244.7);
}

}  // namespace
