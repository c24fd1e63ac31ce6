#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fit {

// What a qelfit command line asks for.
struct FitSettings {
  std::string results;
  std::string efficiency;  // empty: the file's only efficiency
  std::string flange = "all";
  std::string crystal;  // empty: the flange's block
  std::string model = "loglog:2";
  std::optional<double> x0;
  std::optional<std::pair<double, double>> range;
  std::vector<double> bin_x;  // bins holding one of these are fitted at it
  std::vector<double> at;
  std::string at_file;
  std::string curve;
  int curve_points = 200;
  std::string parameters;
  std::string residuals;
};

// Reads the results, fits, prints the report (and the --at values) to `out`
// and writes the files asked for. Warnings go to `err` as one line each,
// "qelfit: warning: ...". Throws exogam::Error when no result can be given.
void run_fit(const FitSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace fit
