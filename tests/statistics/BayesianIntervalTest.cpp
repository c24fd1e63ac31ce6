/*
 * Checks the Bayesian efficiency intervals by feeding their bounds back into Boost's incomplete
 * beta function, the distribution function of the posterior Beta(passed + alpha, total - passed +
 * beta). Central intervals must leave (1 - level) / 2 on each side; shortest ones must hold the
 * level and end at equal densities, or at the edge where the density peaks. No expected bounds are
 * stored, so a failure shows as misplaced probability. Refused input must raise exogam::Error.
 */
#include <gtest/gtest.h>

#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <string>

#include "BayesianInterval.h"
#include "ProgramError.h"

namespace {

const double kLevels[] = {qel::kOneSigma, 0.9, 0.95, 0.99};

// The posterior Beta(a, b)'s density up to its constant, in logarithms.
long double log_density(long double a, long double b, long double x) {
  // Call this only with 0 < x < 1: at either edge a logarithm is minus infinity, and a zero factor
  // turns that into NaN. The missing constant is the same at both bounds, so it cancels in their
  // difference.
  return (a - 1) * std::log(x) + (b - 1) * std::log1p(-x);
}

TEST(BayesianInterval, ShortestHoldsTheLevelBetweenEqualDensities) {
  // Each case has a and b above 1, so the density peaks inside and both bounds are interior: 1 of
  // 4 under Jeffreys' prior is Beta(1.5, 3.5). A case of 0 of n under that prior would put a bound
  // at 0, where log_density is not finite.
  const struct {
    double passed, total;
    qel::BetaPrior prior;
  } cases[] = {
      {3, 20, qel::kJeffreysPrior}, {3, 20, qel::kUniformPrior},      {17, 50, {2, 3}},
      {1, 4, qel::kJeffreysPrior},  {2.5, 7.25, qel::kJeffreysPrior}, {40, 41, qel::kUniformPrior}};
  for (const auto& c : cases)
    for (const double level : kLevels) {
      SCOPED_TRACE(std::to_string(c.passed) + " of " + std::to_string(c.total) + " at " +
                   std::to_string(level));
      const long double a = c.passed + c.prior.alpha, b = c.total - c.passed + c.prior.beta;
      const auto shortest = qel::bayesian_interval(c.passed, c.total, c.prior, level,
                                                   qel::PosteriorInterval::shortest);
      const auto central = qel::bayesian_interval(c.passed, c.total, c.prior, level);
      const long double held = boost::math::ibeta(a, b, static_cast<long double>(shortest.upper)) -
                               boost::math::ibeta(a, b, static_cast<long double>(shortest.lower));
      EXPECT_NEAR(static_cast<double>(held), level, 1e-12);
      // Equal densities at the ends, to the minimiser's some 1e-7 in the tail mass.
      EXPECT_NEAR(static_cast<double>(log_density(a, b, shortest.lower) -
                                      log_density(a, b, shortest.upper)),
                  0.0, 1e-5);
      // The central interval holds the same level, so the shortest cannot be longer; 1e-15 allows
      // for rounding.
      EXPECT_LE(shortest.upper - shortest.lower, central.upper - central.lower + 1e-15);
    }
}

TEST(BayesianInterval, ShortestOfAFallingDensityStartsAtZero) {
  // Jeffreys' prior after 0 of n: Beta(1/2, n + 1/2) falls from 0, so the
  // shortest interval is [0, the level quantile]; mirrored for n of n.
  for (const double n : {1.0, 10.0, 1e6})
    for (const double level : kLevels) {
      SCOPED_TRACE(std::to_string(n) + " at " + std::to_string(level));
      const auto none = qel::bayesian_interval(0, n, qel::kJeffreysPrior, level,
                                               qel::PosteriorInterval::shortest);
      EXPECT_EQ(none.lower, 0.0);
      EXPECT_NEAR(static_cast<double>(
                      boost::math::ibeta(0.5L, n + 0.5L, static_cast<long double>(none.upper))),
                  level, 1e-12);
      const auto all = qel::bayesian_interval(n, n, qel::kJeffreysPrior, level,
                                              qel::PosteriorInterval::shortest);
      EXPECT_EQ(all.upper, 1.0);
      // Near 1 a double's step moves this tail by more than 1e-12: it is
      // checked to what the neighbouring doubles give.
      const auto tail = [n](double x) {
        return static_cast<double>(boost::math::ibeta(n + 0.5L, 0.5L, static_cast<long double>(x)));
      };
      // The two neighbours' tails bracket what one rounding can do. For n = 1e6 at one sigma the
      // density at the bound is about 5e5 and doubles lie 1.1e-16 apart, so this comes to some
      // 1e-10.
      const double step =
          std::fabs(tail(std::nextafter(all.lower, 2.0)) - tail(std::nextafter(all.lower, 0.0)));
      EXPECT_NEAR(tail(all.lower), 1 - level, 1e-12 + step);
    }
}

TEST(BayesianInterval, EffectiveEntriesGiveThePosteriorOfThoseCounts) {
  // 2.5 of 7.25 under Jeffreys' prior: Beta(3, 5.25), tails of (1 - level) / 2.
  for (const double level : kLevels) {
    SCOPED_TRACE(level);
    const auto interval = qel::bayesian_interval(2.5, 7.25, qel::kJeffreysPrior, level);
    // Kept in long double and subtracted before the cast, so that rounding stays far below the
    // 1e-12 allowed.
    const long double tail = (1 - static_cast<long double>(level)) / 2;
    EXPECT_NEAR(
        static_cast<double>(
            boost::math::ibeta(3.0L, 5.25L, static_cast<long double>(interval.lower)) - tail),
        0.0, 1e-12);
    EXPECT_NEAR(
        static_cast<double>(
            boost::math::ibeta(3.0L, 5.25L, static_cast<long double>(interval.upper)) - (1 - tail)),
        0.0, 1e-12);
  }
}

TEST(BayesianInterval, WholeCountsAbove32BitsAgreeWithTheSmallerCountsTrend) {
  // 2^33 entries in 50 digits: the tails there, from the incomplete beta in
  // long double, hold as they do below.
  const std::uint64_t n = std::uint64_t{1} << 33, k = n / 4;
  // k is 2^31, so the posterior is Beta(2^31 + 0.5, 3 * 2^31 + 0.5); level 0.9 leaves 0.05 on each
  // side.
  const auto interval = qel::bayesian_interval_of_counts(k, n, qel::kJeffreysPrior, 0.9);
  const long double a = k + 0.5L, b = n - k + 0.5L;
  EXPECT_NEAR(
      static_cast<double>(boost::math::ibeta(a, b, static_cast<long double>(interval.lower))), 0.05,
      1e-9);
  EXPECT_NEAR(
      static_cast<double>(boost::math::ibeta(a, b, static_cast<long double>(interval.upper))), 0.95,
      1e-9);
  // Counts that give a central interval here are still refused for the shortest one.
  EXPECT_THROW(qel::bayesian_interval_of_counts(k, n, qel::kJeffreysPrior, 0.9,
                                                qel::PosteriorInterval::shortest),
               exogam::Error);
}

TEST(BayesianInterval, RefusesWhatIsNoPriorOrNoLevel) {
  // Both parameters must be positive and finite; each prior here breaks that in one of them.
  for (const qel::BetaPrior prior : {qel::BetaPrior{0, 1}, qel::BetaPrior{1, -2},
                                     qel::BetaPrior{std::nan(""), 1}, qel::BetaPrior{1, HUGE_VAL}})
    EXPECT_THROW(qel::bayesian_interval(3, 10, prior), exogam::Error);
  // NaN needs its own case, since a test for level <= 0 or level >= 1 is false for it.
  for (const double level : {0.0, 1.0, -0.1, 1.5, std::nan("")})
    EXPECT_THROW(qel::bayesian_interval(3, 10, qel::kJeffreysPrior, level), exogam::Error);
}

}  // namespace
