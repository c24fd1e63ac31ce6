// The fit against computations of the same binomial likelihood made here, with
// none of the fit's code: a Newton iteration in long double for loglog, and
// finite differences of the log-likelihood for the RadWare form; and the
// coverage of its 68 % intervals over many binomial samples.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "BinomialFit.h"
#include "EfficiencyModel.h"

namespace {

using fit::FitBin;

FitBin bin_at(double x, double total, double passed) {
  FitBin bin;
  bin.low = x - 1;
  bin.high = x + 1;
  bin.x = x;
  bin.total = total;
  bin.passed = passed;
  return bin;
}

// ln L of the bins for ln eps(x) given by `log_eps`, in long double.
template <typename LogEps>
long double log_likelihood(const std::vector<FitBin>& bins, LogEps log_eps) {
  long double sum = 0;
  for (const auto& bin : bins) {
    const long double f = log_eps(bin.x);
    const long double eps = std::exp(f);
    sum += bin.passed * f + (bin.total - bin.passed) * std::log1p(-eps);
  }
  return sum;
}

using Matrix = std::vector<std::vector<long double>>;

// The inverse of a small symmetric positive matrix (Gauss-Jordan).
Matrix inverse(Matrix a) {
  const std::size_t n = a.size();
  Matrix b(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) b[i][i] = 1;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    const long double d = a[c][c];
    for (std::size_t k = 0; k < n; ++k) a[c][k] /= d, b[c][k] /= d;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const long double m = a[r][c];
      for (std::size_t k = 0; k < n; ++k) a[r][k] -= m * a[c][k], b[r][k] -= m * b[c][k];
    }
  }
  return b;
}

// The maximum of ln L for ln eps = sum a_k ln(x/x0)^k by Newton's method, with
// the score and Hessian of the binomial likelihood written out in eps, and the
// inverse of minus the Hessian there.
struct NewtonFit {
  std::vector<long double> a;
  Matrix covariance;
};
NewtonFit newton_loglog(const std::vector<FitBin>& bins, std::size_t order, double x0) {
  const std::size_t n = order + 1;
  NewtonFit result;
  result.a.assign(n, 0);
  long double passed = 0, total = 0;
  for (const auto& bin : bins) passed += bin.passed, total += bin.total;
  result.a[0] = std::log(passed / total);
  Matrix information;
  for (int iteration = 0; iteration < 200; ++iteration) {
    std::vector<long double> score(n, 0);
    information.assign(n, std::vector<long double>(n, 0));
    for (const auto& bin : bins) {
      const long double u = std::log(static_cast<long double>(bin.x) / x0);
      long double f = 0, power = 1;
      std::vector<long double> powers;
      for (std::size_t k = 0; k < n; ++k, power *= u)
        f += result.a[k] * power, powers.push_back(power);
      const long double eps = std::exp(f);
      // dL/deps * deps/df, and minus its derivative in f.
      const long double d1 = (bin.passed / eps - (bin.total - bin.passed) / (1 - eps)) * eps;
      const long double d2 = (bin.total - bin.passed) * eps / ((1 - eps) * (1 - eps));
      for (std::size_t j = 0; j < n; ++j) {
        score[j] += d1 * powers[j];
        for (std::size_t k = 0; k < n; ++k) information[j][k] += d2 * powers[j] * powers[k];
      }
    }
    const auto inv = inverse(information);
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t k = 0; k < n; ++k) result.a[j] += inv[j][k] * score[k];
  }
  result.covariance = inverse(information);
  return result;
}

const std::vector<FitBin> kSmallInput = {bin_at(150, 1000, 451), bin_at(300, 2000, 618),
                                         bin_at(600, 1500, 322), bin_at(1200, 3000, 399),
                                         bin_at(2400, 800, 71)};

TEST(FitLikelihood, LoglogMatchesNewtonIteration) {
  for (const std::size_t order : {0u, 1u, 2u}) {
    SCOPED_TRACE("loglog:" + std::to_string(order));
    auto model = fit::EfficiencyModel::parse("loglog:" + std::to_string(order), 500.0);
    const auto fitted = fit::fit_binomial(model, kSmallInput);
    const auto newton = newton_loglog(kSmallInput, order, 500.0);
    for (std::size_t j = 0; j <= order; ++j) {
      EXPECT_NEAR(fitted.parameters[j], static_cast<double>(newton.a[j]),
                  1e-6 * std::fabs(static_cast<double>(newton.a[j])))
          << "a" << j;
      for (std::size_t k = 0; k <= order; ++k) {
        const auto expected = static_cast<double>(newton.covariance[j][k]);
        EXPECT_NEAR(fitted.covariance(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)),
                    expected, 1e-6 * std::fabs(expected));
      }
    }
    // The deviance: twice the saturated ln L less the fitted one.
    const auto saturated = log_likelihood(kSmallInput, [&](double x) {
      for (const auto& bin : kSmallInput)
        if (bin.x == x) return std::log(static_cast<long double>(bin.passed) / bin.total);
      return 0.0L;
    });
    const auto at_maximum = log_likelihood(kSmallInput, [&](double x) {
      long double f = 0, power = 1, u = std::log(x / 500.0L);
      for (std::size_t k = 0; k <= order; ++k, power *= u) f += newton.a[k] * power;
      return f;
    });
    const double deviance = static_cast<double>(2 * (saturated - at_maximum));
    EXPECT_NEAR(fitted.deviance, deviance, 1e-6 * deviance);
    EXPECT_EQ(fitted.degrees_of_freedom, kSmallInput.size() - order - 1);
  }
}

TEST(FitLikelihood, RadWareMaximumAndCurvatureMatchFiniteDifferences) {
  // Counts near a curve with a turnover, with some scatter, in 12 bins.
  const std::vector<double> truth = {12.2, 3, -1, 11.5, -0.6, -0.02, 15};
  const auto model = fit::EfficiencyModel::parse("radware");
  std::vector<FitBin> bins;
  const double scatter[] = {0.9, 1.1, 1.05, 0.97, 1.02, 0.95, 1.08, 0.99, 1.03, 0.96, 1.01, 1.04};
  int i = 0;
  for (const double x : {30., 45., 60., 80., 100., 130., 180., 250., 400., 600., 900., 1400.}) {
    const double eps = std::exp(model.log_efficiency(truth, x)) * scatter[i++];
    bins.push_back(bin_at(x, 20000, std::round(20000 * eps)));
  }
  const auto fitted = fit::fit_binomial(model, bins);
  const std::size_t n = truth.size();
  auto log_l = [&](std::vector<long double> p) {
    return log_likelihood(bins, [&](double x) {
      const long double x1 = std::log(x / 100.0L), y = std::log(x / 1000.0L);
      const long double P = p[0] + p[1] * x1 + p[2] * x1 * x1;
      const long double Q = p[3] + p[4] * y + p[5] * y * y;
      const long double S = std::pow(P, -p[6]) + std::pow(Q, -p[6]);
      return std::pow(S, -1 / p[6]) + std::log(1e-6L);
    });
  };
  std::vector<long double> p(fitted.parameters.begin(), fitted.parameters.end());
  std::vector<long double> step(n), score(n);
  Matrix hessian(n, std::vector<long double>(n));
  for (std::size_t j = 0; j < n; ++j) step[j] = 1e-4L * std::max(1.0L, std::fabs(p[j]));
  auto shifted = [&](std::size_t j, long double dj, std::size_t k, long double dk) {
    auto q = p;
    q[j] += dj;
    q[k] += dk;
    return log_l(q);
  };
  for (std::size_t j = 0; j < n; ++j) {
    score[j] = (shifted(j, step[j], j, 0) - shifted(j, -step[j], j, 0)) / (2 * step[j]);
    for (std::size_t k = 0; k < n; ++k)
      hessian[j][k] = (shifted(j, step[j], k, step[k]) - shifted(j, step[j], k, -step[k]) -
                       shifted(j, -step[j], k, step[k]) + shifted(j, -step[j], k, -step[k])) /
                      (4 * step[j] * step[k]);
  }
  Matrix information = hessian;
  for (auto& row : information)
    for (auto& v : row) v = -v;
  const auto covariance = inverse(information);
  // The information the fit inverted, compared entry by entry (the
  // covariance itself, of parameters correlated to 0.99, would magnify the
  // differences' rounding).
  const Eigen::MatrixXd fitted_information = fitted.covariance.inverse();
  for (std::size_t j = 0; j < n; ++j) {
    // A Newton step from the fit's point moves it by a tiny part of its error.
    long double newton_step = 0;
    for (std::size_t k = 0; k < n; ++k) newton_step += covariance[j][k] * score[k];
    EXPECT_LT(std::fabs(newton_step), 1e-3L * std::sqrt(covariance[j][j])) << "parameter " << j;
    for (std::size_t k = 0; k < n; ++k) {
      const auto expected = static_cast<double>(information[j][k]);
      const double scale = static_cast<double>(std::sqrt(information[j][j] * information[k][k]));
      EXPECT_NEAR(fitted_information(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)),
                  expected, 1e-6 * scale)
          << "information " << j << "," << k;
    }
  }
}

// 68 % intervals of the parameters and of eps read off the curve cover the
// truth in about 68 % of binomial samples (60 to 76 % of 200: 2.4 standard
// deviations of the count either way).
TEST(FitLikelihood, IntervalsCoverTheTruth) {
  const std::vector<double> truth = {-1.0, -0.6};
  auto model = fit::EfficiencyModel::parse("loglog:1", 300.0);
  std::mt19937_64 engine(20261220);
  int covered_a0 = 0, covered_a1 = 0, covered_eps = 0;
  const int samples = 200;
  for (int s = 0; s < samples; ++s) {
    std::vector<FitBin> bins;
    for (double x = 110; x < 1500; x += 20) {
      std::binomial_distribution<long> draw(2000, std::exp(model.log_efficiency(truth, x)));
      bins.push_back(bin_at(x, 2000, static_cast<double>(draw(engine))));
    }
    const auto fitted = fit::fit_binomial(model, bins);
    covered_a0 += std::fabs(fitted.parameters[0] - truth[0]) < std::sqrt(fitted.covariance(0, 0));
    covered_a1 += std::fabs(fitted.parameters[1] - truth[1]) < std::sqrt(fitted.covariance(1, 1));
    const auto at = fit::evaluate(model, fitted, 1000.0);
    covered_eps += std::fabs(at.log_eps - model.log_efficiency(truth, 1000.0)) < at.log_eps_error;
  }
  for (const int covered : {covered_a0, covered_a1, covered_eps}) {
    EXPECT_GE(covered, 120);
    EXPECT_LE(covered, 152);
  }
}

}  // namespace
