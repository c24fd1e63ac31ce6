#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BinomialFit.h"
#include "EfficiencyModel.h"
#include "FitBins.h"

namespace fit {

// What one fit was: its inputs and result, for the report and the files.
struct FitRecord {
  std::string results_file;
  std::string efficiency;
  std::string flange;
  std::string crystal;  // empty: the flange's (or the array's) block
  EfficiencyModel model;
  std::vector<FitBin> bins;
  std::pair<double, double> range;  // from the first fitted bin's low edge to the last's high
  FitResult result;
};

// The report on standard output: the model, each parameter with its
// uncertainty, the correlation matrix, the deviance with its p-value, and
// each bin's deviance residual.
void print_report(std::ostream& out, const FitRecord& fit);

// "at x = 121.78: efficiency 0.441 +- 0.0012" for each x.
void print_at(std::ostream& out, const FitRecord& fit, const std::vector<double>& xs);

// The curve and its 68 % uncertainty on `points` x values spread evenly in
// ln x over the fitted range.
struct CurveRow {
  double x, eps, error;
};
std::vector<CurveRow> curve_rows(const FitRecord& fit, int points);
// The same as CSV: x,efficiency,error,low,high (low and high: eps -+ error).
std::string curve_csv(const FitRecord& fit, int points);
// The fitted bins as CSV, for the plot's points and residual panel:
// bin_low,bin_high,x,total,passed,efficiency,error_low,error_high,fitted,residual.
std::string residuals_csv(const FitRecord& fit);
// The parameters, covariance, model, x0 and range as JSON.
std::string parameters_json(const FitRecord& fit);

// The numbers of a --at-file: one or more a line, separated by blanks or
// commas; '#' starts a comment. Throws exogam::Error "<file>:<line>: ...".
std::vector<double> read_at_file(const std::string& path);

}  // namespace fit
