#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "ApproximateIntervals.h"
#include "FeldmanCousins.h"
#include "ProgramError.h"

namespace {

const double kLevels[] = {qel::kOneSigma, 0.9, 0.95, 0.99};

// The counts in the acceptance region at p, by the ordering written out in
// full: every count's probability and likelihood ratio, sorted, the highest
// ratios taken until they hold the level.
std::vector<bool> accepted_by_sorting(int n, double p, double level) {
  const auto probability = [n](int x, double q) {
    return std::tgamma(n + 1.0) / (std::tgamma(x + 1.0) * std::tgamma(n - x + 1.0)) *
           std::pow(q, x) * std::pow(1 - q, n - x);  // pow(0, 0) is 1
  };
  std::vector<int> order(static_cast<std::size_t>(n) + 1);
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> ratio(order.size());
  for (int x = 0; x <= n; ++x)
    ratio[static_cast<std::size_t>(x)] = probability(x, p) / probability(x, double(x) / n);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return ratio[static_cast<std::size_t>(a)] > ratio[static_cast<std::size_t>(b)];
  });
  std::vector<bool> accepted(order.size(), false);
  double sum = 0;
  for (const int x : order) {
    if (sum >= level) break;
    accepted[static_cast<std::size_t>(x)] = true;
    sum += probability(x, p);
  }
  return accepted;
}

TEST(FeldmanCousins, IntervalsAreThoseOfTheOrderingOnAFineGrid) {
  // For each count, the lowest and highest p of a grid of step 1e-4 whose
  // region (sorted out in full) holds it: the interval's ends lie within a
  // step of them, outside.
  constexpr double kStep = 1e-4;
  for (const int n : {1, 2, 5, 10, 20})
    for (const double level : kLevels) {
      std::vector<double> lowest(static_cast<std::size_t>(n) + 1, 2),
          highest(static_cast<std::size_t>(n) + 1, -1);
      for (int i = 0; i <= 10000; ++i) {
        const double p = i * kStep;
        const auto accepted = accepted_by_sorting(n, p, level);
        for (int k = 0; k <= n; ++k)
          if (accepted[static_cast<std::size_t>(k)]) {
            lowest[static_cast<std::size_t>(k)] = std::min(lowest[static_cast<std::size_t>(k)], p);
            highest[static_cast<std::size_t>(k)] =
                std::max(highest[static_cast<std::size_t>(k)], p);
          }
      }
      for (int k = 0; k <= n; ++k) {
        SCOPED_TRACE(std::to_string(k) + " of " + std::to_string(n) + " at " +
                     std::to_string(level));
        const auto interval = qel::feldman_cousins_interval(k, n, level);
        EXPECT_LE(interval.lower, lowest[static_cast<std::size_t>(k)] + 1e-12);
        EXPECT_GE(interval.lower, lowest[static_cast<std::size_t>(k)] - kStep - 1e-12);
        EXPECT_GE(interval.upper, highest[static_cast<std::size_t>(k)] - 1e-12);
        EXPECT_LE(interval.upper, highest[static_cast<std::size_t>(k)] + kStep + 1e-12);
      }
    }
}

TEST(FeldmanCousins, RegionsMatchTheOrderingWrittenOutInFull) {
  for (const int n : {1, 7, 30})
    for (const double p : {0.001, 0.1, 0.37, 0.5001, 0.93})
      for (const double level : kLevels) {
        SCOPED_TRACE(std::to_string(n) + " trials, p " + std::to_string(p) + " at " +
                     std::to_string(level));
        const auto accepted = accepted_by_sorting(n, p, level);
        const auto region = qel::feldman_cousins_region(static_cast<std::uint64_t>(n), p, level);
        for (int x = 0; x <= n; ++x)
          EXPECT_EQ(accepted[static_cast<std::size_t>(x)],
                    static_cast<std::uint64_t>(x) >= region.low &&
                        static_cast<std::uint64_t>(x) <= region.high)
              << x;
      }
}

TEST(FeldmanCousins, BillionTrialsGiveThePublishedPoissonLimits) {
  // Few passed of a billion is Poisson with no background: Feldman and
  // Cousins' table of 90 % intervals for b = 0 (to two decimals), in units of
  // 1e-9.
  const struct {
    int passed;
    double lower, upper;
  } published[] = {
      {0, 0.00, 2.44}, {1, 0.11, 4.36}, {2, 0.53, 5.91}, {3, 1.10, 7.42}, {4, 1.47, 8.60}};
  for (const auto& c : published) {
    SCOPED_TRACE(c.passed);
    const auto interval = qel::feldman_cousins_interval(c.passed, 1e9, 0.9);
    EXPECT_NEAR(interval.lower * 1e9, c.lower, 0.005 + 1e-9);
    EXPECT_NEAR(interval.upper * 1e9, c.upper, 0.005 + 1e-9);
  }
}

TEST(FeldmanCousins, BillionTrialsNearHalfComeCloseToWilsonsInterval) {
  // With many entries on both sides the ordering accepts the counts within z
  // standard deviations of n p, which is Wilson's score interval; what is left
  // is the discreteness, a few 1e-5 of the half width here.
  for (const double level : kLevels) {
    SCOPED_TRACE(level);
    const auto fc = qel::feldman_cousins_interval(3e8, 1e9, level);
    const auto wilson = qel::wilson_interval(3e8, 1e9, level);
    const double half = (wilson.upper - wilson.lower) / 2;
    EXPECT_NEAR(fc.lower, wilson.lower, 1e-3 * half);
    EXPECT_NEAR(fc.upper, wilson.upper, 1e-3 * half);
  }
}

TEST(FeldmanCousins, EdgesAndWhatItRefuses) {
  for (const double n : {1.0, 10.0, 1e9}) {
    EXPECT_EQ(qel::feldman_cousins_interval(0, n).lower, 0.0);
    EXPECT_GT(qel::feldman_cousins_interval(0, n).upper, 0.0);
    EXPECT_EQ(qel::feldman_cousins_interval(n, n).upper, 1.0);
    EXPECT_LT(qel::feldman_cousins_interval(n, n).lower, 1.0);
  }
  // The ordering is over whole counts; its steps walk sqrt(total) counts.
  EXPECT_THROW(qel::feldman_cousins_interval(2.5, 10), exogam::Error);
  EXPECT_THROW(qel::feldman_cousins_interval(2, 10.5), exogam::Error);
  EXPECT_THROW(qel::feldman_cousins_interval(2, 8589934592.0), exogam::Error);
  for (const double level : {0.0, 1.0, -0.5, 1.5, std::nan("")})
    EXPECT_THROW(qel::feldman_cousins_interval(2, 10, level), exogam::Error) << level;
}

}  // namespace
