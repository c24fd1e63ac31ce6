#pragma once

#include <Eigen/Dense>
#include <vector>

#include "EfficiencyModel.h"
#include "FitBins.h"

namespace fit {

// A maximum-likelihood fit of the binomial counts of `bins`: passed out of
// total, with eps(x) = exp(model(p, x)) at each bin's x.
struct FitResult {
  std::vector<double> parameters;
  Eigen::MatrixXd covariance;          // inverse of the observed information (-Hessian of ln L)
  double deviance = 0;                 // 2 (ln L of the saturated model - ln L)
  std::size_t degrees_of_freedom = 0;  // bins minus parameters
  double p_value = 0;                  // chi-square upper tail; NaN when no degree of freedom
  std::vector<double> fitted;          // eps at each bin's x
  std::vector<double> residuals;       // signed deviance residual of each bin
  double edm = 0;  // the expected distance to the maximum, g' C g / 2: small when converged
  int evaluations = 0;
};

// ln L of a bin with eps = exp(f), less that of the saturated model (eps =
// passed / total): -d_i / 2, where d_i is the bin's deviance. +inf-like
// refusals are left to the caller.
double bin_deviance(double total, double passed, double log_eps);

// Fits `model` to `bins` (all with entries). eps is kept inside (0, 1) by
// refusing any trial parameters at which a bin's eps reaches 1 (or the model
// is undefined): the objective is +inf there and the minimiser's line search
// steps back. Throws exogam::Error when fewer bins than parameters are given,
// when the minimiser stops away from a maximum, when the curvature there is
// not that of a maximum, or when the maximum lies where a bin's eps is 1.
FitResult fit_binomial(const EfficiencyModel& model, const std::vector<FitBin>& bins);

// ln eps at x and its standard deviation from the covariance (delta method).
struct CurvePoint {
  double log_eps = 0, log_eps_error = 0;
};
CurvePoint evaluate(const EfficiencyModel& model, const FitResult& fit, double x);

}  // namespace fit
