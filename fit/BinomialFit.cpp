#include "BinomialFit.h"

#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <nlopt.hpp>
#include <string>

#include "ProgramError.h"
#include "StartValues.h"

namespace fit {
namespace {

// Stop where the expected gain in ln L is below this: far below any
// uncertainty (a change of 1e-9 in ln L moves the parameters by some 1e-4.5
// of their errors).
constexpr double kConvergedEdm = 1e-9;
// eps this close to 1 at a bin is a fit pushed against the bound.
constexpr double kAtOne = 1e-9;
constexpr int kMaxEvaluations = 20000;
constexpr int kMaxRounds = 8;

// x ln(x / y), 0 for x = 0.
double x_log_ratio(double x, double y) {
  return x > 0.0 ? x * std::log(x / y) : 0.0;
}

struct Objective {
  const EfficiencyModel& model;
  const std::vector<FitBin>& bins;
  int evaluations = 0;
};

// The deviance and its gradient; +inf where a bin's eps is not inside (0, 1).
double deviance_of(const std::vector<double>& p, std::vector<double>& gradient, void* data) {
  auto& objective = *static_cast<Objective*>(data);
  ++objective.evaluations;
  double deviance = 0.0;
  std::vector<double> g;
  if (!gradient.empty()) gradient.assign(p.size(), 0.0);
  for (const auto& bin : objective.bins) {
    const double f = objective.model.log_efficiency(p, bin.x);
    if (!(f < 0.0) || !std::isfinite(f)) return HUGE_VAL;
    deviance += bin_deviance(bin.total, bin.passed, f);
    if (!gradient.empty()) {
      const double eps = std::exp(f);
      const double d_log_l = (bin.passed - bin.total * eps) / (-std::expm1(f));
      objective.model.gradient(p, bin.x, g);
      for (std::size_t j = 0; j < p.size(); ++j) gradient[j] -= 2.0 * d_log_l * g[j];
    }
  }
  return deviance;
}

// The observed information -d2 ln L / dp dp and the gradient d ln L / dp.
void information(const EfficiencyModel& model, const std::vector<FitBin>& bins,
                 const std::vector<double>& p, Eigen::MatrixXd& info, Eigen::VectorXd& score) {
  const auto n = static_cast<Eigen::Index>(p.size());
  info = Eigen::MatrixXd::Zero(n, n);
  score = Eigen::VectorXd::Zero(n);
  std::vector<double> g, h;
  for (const auto& bin : bins) {
    const double f = model.log_efficiency(p, bin.x);
    const double eps = std::exp(f);
    const double one_minus = -std::expm1(f);
    const double d1 = (bin.passed - bin.total * eps) / one_minus;
    const double d2 = -(bin.total - bin.passed) * eps / (one_minus * one_minus);
    model.gradient(p, bin.x, g);
    model.hessian(p, bin.x, h);
    for (Eigen::Index i = 0; i < n; ++i) {
      score(i) += d1 * g[static_cast<std::size_t>(i)];
      for (Eigen::Index j = 0; j < n; ++j)
        info(i, j) -= d2 * g[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(j)] +
                      d1 * h[static_cast<std::size_t>(i * n + j)];
    }
  }
}

// Runs the minimiser from `p`; returns whether it reported success.
bool minimise(Objective& objective, std::vector<double>& p) {
  nlopt::opt minimiser(nlopt::LD_LBFGS, static_cast<unsigned>(p.size()));
  minimiser.set_min_objective(deviance_of, &objective);
  minimiser.set_xtol_rel(1e-14);
  minimiser.set_ftol_abs(1e-13);
  minimiser.set_maxeval(kMaxEvaluations);
  double value = 0.0;
  try {
    const auto result = minimiser.optimize(p, value);
    return result > 0 && result != nlopt::MAXEVAL_REACHED;
  } catch (const nlopt::roundoff_limited&) {
    return true;  // as close as doubles allow: the curvature check decides
  } catch (const std::runtime_error&) {
    return false;
  }
}

std::string count_text(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

double bin_deviance(double total, double passed, double log_eps) {
  const double eps = std::exp(log_eps);
  const double failed = total - passed;
  return 2.0 *
         (x_log_ratio(passed, total * eps) + x_log_ratio(failed, -total * std::expm1(log_eps)));
}

FitResult fit_binomial(const EfficiencyModel& model, const std::vector<FitBin>& bins) {
  const std::size_t n = model.parameter_count();
  if (bins.size() < n)
    throw exogam::Error(count_text(bins.size(), "bin") + " with entries, fewer than the " +
                        count_text(n, "parameter") + " of " + model.name() +
                        ": widen --range or take a model with fewer parameters");
  Objective objective{model, bins};
  FitResult result;
  result.parameters = start_values(model, bins);
  Eigen::MatrixXd info;
  Eigen::VectorXd score;
  bool converged = false;
  // L-BFGS's own stop can come early on a long narrow valley: restart it
  // (with a fresh curvature estimate) until the Newton distance is small.
  for (int round = 0; round < kMaxRounds && !converged; ++round) {
    if (!minimise(objective, result.parameters)) break;
    information(model, bins, result.parameters, info, score);
    Eigen::LDLT<Eigen::MatrixXd> ldlt(info);
    if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) continue;
    result.edm = 0.5 * score.dot(ldlt.solve(score));
    converged = std::isfinite(result.edm) && result.edm < kConvergedEdm;
  }
  result.evaluations = objective.evaluations;

  double highest = -HUGE_VAL;
  for (const auto& bin : bins)
    highest = std::max(highest, model.log_efficiency(result.parameters, bin.x));
  if (!(highest < std::log1p(-kAtOne)))
    throw exogam::Error(
        "the fit reaches an efficiency of 1 at a bin: eps must stay below 1; "
        "fit a range without bins where every entry passed, or another model");
  if (!converged)
    throw exogam::Error("the fit of " + model.name() + " does not converge (" +
                        std::to_string(objective.evaluations) +
                        " evaluations): the likelihood has no clear maximum; try another model, "
                        "a lower order or a narrower --range");

  Eigen::LLT<Eigen::MatrixXd> llt(info);
  if (llt.info() != Eigen::Success)
    throw exogam::Error("the fit of " + model.name() +
                        " ends where the likelihood's curvature is not that of a maximum: the "
                        "bins do not determine the parameters; take fewer parameters");
  result.covariance = llt.solve(Eigen::MatrixXd::Identity(info.rows(), info.cols()));

  for (const auto& bin : bins) {
    const double f = model.log_efficiency(result.parameters, bin.x);
    const double d = bin_deviance(bin.total, bin.passed, f);
    result.deviance += d;
    result.fitted.push_back(std::exp(f));
    const double sign = bin.passed >= bin.total * std::exp(f) ? 1.0 : -1.0;
    result.residuals.push_back(sign * std::sqrt(std::max(d, 0.0)));
  }
  result.degrees_of_freedom = bins.size() - n;
  result.p_value = result.degrees_of_freedom > 0
                       ? boost::math::gamma_q(0.5 * static_cast<double>(result.degrees_of_freedom),
                                              0.5 * std::max(result.deviance, 0.0))
                       : std::numeric_limits<double>::quiet_NaN();
  return result;
}

CurvePoint evaluate(const EfficiencyModel& model, const FitResult& fit, double x) {
  CurvePoint point;
  point.log_eps = model.log_efficiency(fit.parameters, x);
  std::vector<double> g;
  if (!std::isfinite(point.log_eps)) {
    point.log_eps_error = std::numeric_limits<double>::quiet_NaN();
    return point;
  }
  model.gradient(fit.parameters, x, g);
  const Eigen::Map<const Eigen::VectorXd> gv(g.data(), static_cast<Eigen::Index>(g.size()));
  point.log_eps_error = std::sqrt(std::max(0.0, gv.dot(fit.covariance * gv)));
  return point;
}

}  // namespace fit
