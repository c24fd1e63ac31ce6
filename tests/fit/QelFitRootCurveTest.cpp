// qelfit's --curve FILE.root read back by jsroot (an independent reader): one
// TGraphAsymmErrors holding the points of the CSV curve of the same fit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "CsvText.h"
#include "JsrootAvailable.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::run_program;

// Each program works on the file the one before it wrote: a generated sample feeds the efficiency
// pass, whose CSV results feed two fits, one per curve format. A script run by Node then prints
// the ROOT file's objects as JSON, which is compared with the CSV rows. A non-zero exit status
// ends the test at that step, and without jsroot nothing is run at all.
TEST(QelFitRootCurve, HoldsTheCsvCurvesPointsAndBand) {
  const auto missing = root_writer_tests::missing_jsroot();
  if (!missing.empty()) GTEST_SKIP() << missing;
  testing_support::TempDir dir;
  const auto sample = (dir.path() / "s.root").string();
  const auto results = (dir.path() / "s.csv").string();
  ASSERT_EQ(run_program(GENERATE_SAMPLE, {"-o", sample, "-n", "100000", "--range", "100", "1500"})
                .exit_status,
            0);
  ASSERT_EQ(
      run_program(QELEFFICIENCY_PATH, {"-D", EXAMPLES_DIR "/exogam.txt", "-E",
                                       EXAMPLES_DIR "/efficiency.txt", "-I", sample, "-O", results})
          .exit_status,
      0);
  const auto csv = (dir.path() / "curve.csv").string();
  const auto root = (dir.path() / "curve.root").string();
  // Only the curve's path differs between the two runs, so both files must describe the same fit.
  for (const auto& curve : {csv, root}) {
    const auto run =
        run_program(QELFIT_PATH, {results, "-e", "FullEnergyVsEnergy", "--flange", "3", "--range",
                                  "100", "1500", "--points", "17", "--curve", curve});
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }
  const auto read = run_program(NODE_PROGRAM, {JSROOT_OBJECTS_SCRIPT, JSROOT_PACKAGE, root});
  ASSERT_EQ(read.exit_status, 0) << read.err;
  const auto objects = nlohmann::json::parse(read.out);
  ASSERT_EQ(objects.size(), 1u);
  const auto& graph = objects[0];
  EXPECT_EQ(graph["class"], "TGraphAsymmErrors");
  EXPECT_EQ(graph["name"], "FullEnergyVsEnergy_f3_fit");
  const auto rows = testing_support::csv_rows(read_file(csv));
  ASSERT_EQ(graph["points"], 17);
  // A header row and 17 points; the assertion keeps rows[i + 1] in range, up to rows[17] for i =
  // 16.
  ASSERT_EQ(rows.size(), 18u);
  for (std::size_t i = 0; i < 17; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    // Compared exactly, so the CSV text must carry enough digits to give back the same double.
    EXPECT_EQ(graph["x"][i].get<double>(), std::stod(rows[i + 1][0]));
    EXPECT_EQ(graph["y"][i].get<double>(), std::stod(rows[i + 1][1]));
    EXPECT_EQ(graph["y_low"][i].get<double>(), std::stod(rows[i + 1][2]));
    // Column 2 is the half-width on both sides: the band is symmetric.
    EXPECT_EQ(graph["y_high"][i].get<double>(), std::stod(rows[i + 1][2]));
    EXPECT_EQ(graph["x_low"][i].get<double>(), 0.0);
  }
}

}  // namespace
