#include "BinomialFit.h"

#include <ceres/gradient_problem.h>
#include <ceres/gradient_problem_solver.h>
#include <glog/logging.h>
#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <string>

#include "ProgramError.h"
#include "StartValues.h"

namespace fit {
namespace {

// Stop where the expected gain in ln L is below this: far below any
// uncertainty (a change of 1e-9 in ln L moves the parameters by some 1e-4.5
// of their errors).
constexpr double kConvergedEdm = 1e-9;
// eps this close to 1 at a bin is a fit pushed against the bound; and a fit
// that stops away from a maximum with eps this close to 1 was stopped by it.
constexpr double kAtOne = 1e-9;
constexpr double kNearOne = 1e-3;
constexpr int kMaxIterations = 5000;
constexpr int kMaxRounds = 8;

// x ln(x / y), 0 for x = 0.
double x_log_ratio(double x, double y) {
  return x > 0.0 ? x * std::log(x / y) : 0.0;
}

// The deviance and its gradient. Ceres's line search steps back from a
// point where this fails, which is how eps is kept inside (0, 1): a trial
// point at which a bin's eps reaches 1, or the model is undefined, fails.
class Deviance : public ceres::FirstOrderFunction {
 public:
  Deviance(const EfficiencyModel& model, const std::vector<FitBin>& bins, int& evaluations)
      : model_(model), bins_(bins), evaluations_(evaluations) {}

  bool Evaluate(const double* parameters, double* cost, double* gradient) const override {
    ++evaluations_;
    const std::vector<double> p(parameters, parameters + NumParameters());
    double deviance = 0.0;
    std::vector<double> g;
    if (gradient) std::fill(gradient, gradient + NumParameters(), 0.0);
    for (const auto& bin : bins_) {
      const double f = model_.log_efficiency(p, bin.x);
      if (!(f < 0.0) || !std::isfinite(f)) return false;
      deviance += bin_deviance(bin.total, bin.passed, f);
      if (gradient) {
        const double eps = std::exp(f);
        const double d_log_l = (bin.passed - bin.total * eps) / (-std::expm1(f));
        model_.gradient(p, bin.x, g);
        for (std::size_t j = 0; j < p.size(); ++j) gradient[j] -= 2.0 * d_log_l * g[j];
      }
    }
    *cost = deviance;
    return std::isfinite(deviance);
  }
  int NumParameters() const override { return static_cast<int>(model_.parameter_count()); }

 private:
  const EfficiencyModel& model_;
  const std::vector<FitBin>& bins_;
  int& evaluations_;
};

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

// Runs Ceres's BFGS from `p`; whether it stopped on one of its convergence
// tests or not, the caller judges the point by the curvature.
void minimise(const EfficiencyModel& model, const std::vector<FitBin>& bins, std::vector<double>& p,
              int& evaluations) {
  // Ceres logs its line search's troubles (a BFGS update that lost
  // positiveness) through glog on standard error; the fit's own checks judge
  // the end point, so only glog's errors are let through.
  FLAGS_minloglevel = std::max(FLAGS_minloglevel, google::GLOG_ERROR);
  ceres::GradientProblem problem(new Deviance(model, bins, evaluations));
  ceres::GradientProblemSolver::Options options;
  options.line_search_direction_type = ceres::BFGS;
  options.max_num_iterations = kMaxIterations;
  options.function_tolerance = 1e-16;
  options.parameter_tolerance = 1e-16;
  options.gradient_tolerance = 1e-11;
  options.logging_type = ceres::SILENT;
  ceres::GradientProblemSolver::Summary summary;
  ceres::Solve(options, problem, p.data(), &summary);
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

constexpr const char* kReachesOne =
    "the fit reaches an efficiency of 1 at a bin: eps must stay below 1; fit a range without bins "
    "where every entry passed, or another model";

FitResult fit_binomial(const EfficiencyModel& model, const std::vector<FitBin>& bins) {
  const std::size_t n = model.parameter_count();
  if (bins.size() < n)
    throw exogam::Error(count_text(bins.size(), "bin") + " with entries, fewer than the " +
                        count_text(n, "parameter") + " of " + model.name() +
                        ": widen --range or take a model with fewer parameters");
  // Every entry passed: the likelihood grows as eps goes to 1 at every bin,
  // whatever the bins' x; said at once rather than from where a fit stops.
  if (std::all_of(bins.begin(), bins.end(),
                  [](const FitBin& bin) { return bin.passed >= bin.total; }))
    throw exogam::Error(kReachesOne);
  FitResult result;
  int evaluations = 0;
  result.parameters = start_values(model, bins);
  Eigen::MatrixXd info;
  Eigen::VectorXd score;
  bool converged = false;
  // BFGS's own stop can come early on a long narrow valley: restart it (with
  // a fresh curvature estimate) until the Newton distance is small.
  for (int round = 0; round < kMaxRounds && !converged; ++round) {
    minimise(model, bins, result.parameters, evaluations);
    information(model, bins, result.parameters, info, score);
    Eigen::LDLT<Eigen::MatrixXd> ldlt(info);
    if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) continue;
    result.edm = 0.5 * score.dot(ldlt.solve(score));
    converged = std::isfinite(result.edm) && result.edm < kConvergedEdm;
  }
  result.evaluations = evaluations;

  double highest = -HUGE_VAL;
  for (const auto& bin : bins)
    highest = std::max(highest, model.log_efficiency(result.parameters, bin.x));
  Eigen::LLT<Eigen::MatrixXd> llt(info);
  const bool maximum = converged && llt.info() == Eigen::Success;
  if (!(highest < std::log1p(-kAtOne)) || (!maximum && !(highest < std::log1p(-kNearOne))))
    throw exogam::Error(kReachesOne);
  if (!converged)
    throw exogam::Error("the fit of " + model.name() + " does not converge (" +
                        std::to_string(evaluations) +
                        " evaluations): the likelihood has no clear maximum; try another model, "
                        "a lower order or a narrower --range");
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
