// The exact intervals hold their probability at their ends: the binomial tails
// (Clopper-Pearson, mid-P) and the posterior's distribution function (the
// Bayesian intervals) at each bound are worked out here independently, by
// summing binomial terms where the counts are small.
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "BayesianInterval.h"
#include "ClopperPearson.h"
#include "MidPInterval.h"

namespace {

using Count = std::uint64_t;

// P(X = x) for X binomial(n, p), from log-gamma in long double.
long double term(Count x, Count n, long double p) {
  if (p <= 0) return x == 0 ? 1 : 0;
  if (p >= 1) return x == n ? 1 : 0;
  const long double ln = std::lgammal(n + 1.0L) - std::lgammal(x + 1.0L) -
                         std::lgammal(n - x + 1.0L) + x * std::log(p) + (n - x) * std::log1p(-p);
  return std::exp(ln);
}

// 30 decimal digits: Boost's functions in long double lose some 1e-12 for a
// billion trials, the size of what is checked.
using Wide = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<30>>;

// P(X >= k): term by term up to 5000 trials, else as the incomplete beta
// function I_p(k, n - k + 1) in 30 digits.
long double at_least(Count k, Count n, long double p) {
  if (k == 0) return 1;
  if (k > n) return 0;
  if (n <= 5000) {
    long double sum = 0;
    for (Count x = k; x <= n; ++x) sum += term(x, n, p);
    return sum;
  }
  return static_cast<long double>(boost::math::ibeta(Wide(k), Wide(n - k + 1), Wide(p)));
}

long double exactly(Count k, Count n, long double p) {
  return at_least(k, n, p) - at_least(k + 1, n, p);
}

struct Case {
  Count passed, total;
};
const Case kCases[] = {
    {0, 1},
    {1, 1},
    {0, 10},
    {10, 10},
    {3, 20},
    {17, 50},
    {999, 1000},
    {0, 1000000000},
    {3, 1000000000},
    {500000000, 1000000000},
    {999999998, 1000000000},
    {1000000000, 1000000000},
};
const double kLevels[] = {qel::kOneSigma, 0.9, 0.95, 0.99};

// `probability` at `bound` is `target` to 1e-12, or as near as a double's
// bound can make it (the probability between its neighbours holds it). For a
// billion trials Boost's beta quantiles in double (which Clopper-Pearson's
// results keep, digit for digit) are good to some 2e-12 only: 5e-12 there.
void expect_holds(const std::function<long double(long double)>& probability, double bound,
                  double target, const char* side, std::uint64_t trials) {
  const long double tolerance = trials > 1000000 ? 5e-12L : 1e-12L;
  const long double at = probability(bound);
  const long double down = probability(std::nextafter(bound, 0.0));
  const long double up = probability(std::nextafter(bound, 1.0));
  const long double slack = tolerance + std::fabs(up - down);
  EXPECT_NEAR(static_cast<double>(at), target, static_cast<double>(slack))
      << side << " bound " << bound;
}

template <typename Check>
void for_each_case(Check check) {
  for (const auto& c : kCases)
    for (const double level : kLevels) {
      SCOPED_TRACE(std::to_string(c.passed) + " of " + std::to_string(c.total) + " at " +
                   std::to_string(level));
      check(c.passed, c.total, level, (1 - level) / 2);
    }
}

TEST(ExactTails, ClopperPearsonLeavesHalfTheRestInEachBinomialTail) {
  for_each_case([](Count k, Count n, double level, double tail) {
    const auto interval = qel::clopper_pearson(k, n, level);
    if (k == 0)
      EXPECT_EQ(interval.lower, 0.0);
    else
      expect_holds([&](long double p) { return at_least(k, n, p); }, interval.lower, tail, "lower",
                   n);
    if (k == n)
      EXPECT_EQ(interval.upper, 1.0);
    else
      expect_holds([&](long double p) { return 1 - at_least(k + 1, n, p); }, interval.upper, tail,
                   "upper", n);
  });
}

TEST(ExactTails, MidPCountsHalfTheCountSeenInEachTail) {
  for_each_case([](Count k, Count n, double level, double tail) {
    const auto interval =
        qel::mid_p_interval(static_cast<double>(k), static_cast<double>(n), level);
    if (k == 0)
      EXPECT_EQ(interval.lower, 0.0);
    else
      expect_holds([&](long double p) { return at_least(k + 1, n, p) + exactly(k, n, p) / 2; },
                   interval.lower, tail, "lower", n);
    if (k == n)
      EXPECT_EQ(interval.upper, 1.0);
    else
      expect_holds([&](long double p) { return 1 - at_least(k, n, p) + exactly(k, n, p) / 2; },
                   interval.upper, tail, "upper", n);
  });
}

TEST(ExactTails, MidPAtTheEdgesHasItsClosedForm) {
  // 0 of n: 1 - (1 - u)^n / 2 ... solved: u = 1 - (1 - level)^(1/n); n of n mirrored.
  for (const Count n : {Count{1}, Count{7}, Count{1000}, Count{1000000000}})
    for (const double level : kLevels) {
      SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(level));
      const double nd = static_cast<double>(n);
      const double edge = -std::expm1(std::log1p(-level) / nd);
      EXPECT_NEAR(qel::mid_p_interval(0, nd, level).upper, edge, 1e-13 * edge);
      EXPECT_NEAR(qel::mid_p_interval(nd, nd, level).lower, 1 - edge, 1e-13);
    }
}

// The posterior Beta(a, b) distribution function for whole a and b:
// I_x(a, b) = P(Y >= a) for Y binomial(a + b - 1, x).
long double whole_beta_cdf(Count a, Count b, long double x) {
  return at_least(a, a + b - 1, x);
}

TEST(ExactTails, CentralPosteriorIntervalsLeaveHalfTheRestOnEachSide) {
  struct Prior {
    const char* name;
    qel::BetaPrior prior;
  };
  const Prior priors[] = {
      {"uniform", qel::kUniformPrior}, {"beta(2,3)", {2, 3}}, {"jeffreys", qel::kJeffreysPrior}};
  for (const auto& p : priors) {
    SCOPED_TRACE(p.name);
    for_each_case([&](Count k, Count n, double level, double tail) {
      const auto interval = qel::bayesian_interval_of_counts(k, n, p.prior, level);
      // Jeffreys' half-integer parameters: Boost's incomplete beta in long double.
      const auto cdf = [&](long double x) -> long double {
        if (p.prior.alpha == 0.5)
          return static_cast<long double>(
              boost::math::ibeta(Wide(k) + 0.5, Wide(n - k) + 0.5, Wide(x)));
        return whole_beta_cdf(k + static_cast<Count>(p.prior.alpha),
                              n - k + static_cast<Count>(p.prior.beta), x);
      };
      if (k == 0)
        EXPECT_EQ(interval.lower, 0.0);
      else
        expect_holds(cdf, interval.lower, tail, "lower", n);
      if (k == n)
        EXPECT_EQ(interval.upper, 1.0);
      else
        expect_holds(cdf, interval.upper, 1 - tail, "upper", n);
    });
  }
}

TEST(ExactTails, ClopperPearsonTakesEffectiveEntriesThatAreNotWhole) {
  // Whole counts given as doubles give the whole-count interval; between them
  // the bounds move with the counts (more entries at the same ratio: narrower).
  const auto whole = qel::clopper_pearson(Count{3}, Count{20}, 0.9);
  const auto same = qel::clopper_pearson_effective(3.0, 20.0, 0.9);
  EXPECT_EQ(whole.lower, same.lower);
  EXPECT_EQ(whole.upper, same.upper);
  const auto wider = qel::clopper_pearson_effective(2.5, 2.5 * 20 / 3, 0.9);
  const auto narrower = qel::clopper_pearson_effective(3.5, 3.5 * 20 / 3, 0.9);
  EXPECT_LT(wider.lower, same.lower);
  EXPECT_GT(narrower.lower, same.lower);
  EXPECT_LT(narrower.upper, same.upper);
}

}  // namespace
