#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

TEST(PlotEfficiencyScript, DrawsOnlyTheWholeArrayBinsWithValuesAndTheirErrorBars) {
  if (std::string(GNUPLOT).empty()) GTEST_SKIP() << "gnuplot not found at configure time";
  testing_support::TempDir dir;
  const auto png = dir.path() / "efficiency.png";
  // The fixture's drawable points: 115 keV at 0.5 (-0.1, +0.15) and 505 keV at
  // 0.2 (-0.05, +0.17). The underflow, overflow, empty, per-flange and
  // angle rows lie outside those ranges, so any of them drawn would show.
  const auto result = testing_support::run_program(
      GNUPLOT, {"-e", "csv='" RESULTS_FIXTURE "'; png='" + png.string() + "'", PLOT_SCRIPT, "-e",
                "print GPVAL_DATA_X_MIN, GPVAL_DATA_X_MAX, GPVAL_DATA_Y_MIN, GPVAL_DATA_Y_MAX"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::istringstream ranges(result.err);
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  ASSERT_TRUE(ranges >> x_min >> x_max >> y_min >> y_max) << result.err;
  EXPECT_DOUBLE_EQ(x_min, 115.0);
  EXPECT_DOUBLE_EQ(x_max, 505.0);
  EXPECT_DOUBLE_EQ(y_min, 0.15);
  EXPECT_DOUBLE_EQ(y_max, 0.65);
  EXPECT_EQ(testing_support::read_file(png).substr(0, 4), "\x89PNG");
}

}  // namespace
