#include <gtest/gtest.h>

#include <boost/math/special_functions/erf.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ClopperPearson.h"
#include "ProgramError.h"

namespace {

// P(X >= k) for X binomial(n, p), summed term by term.
double upper_tail(int k, int n, double p) {
  double sum = 0;
  for (int i = k; i <= n; ++i) {
    const double ways = std::tgamma(n + 1.0) / (std::tgamma(i + 1.0) * std::tgamma(n - i + 1.0));
    sum += ways * std::pow(p, i) * std::pow(1 - p, n - i);
  }
  return sum;
}

// The one-sided tail outside a central 68.27 % interval.
const double kTail = (1 - 0.682689492137) / 2;

TEST(ClopperPearson, NothingPassedHasLowerBoundZero) {
  // Upper bound u solves (1-u)^10 = tail: 1 - exp(ln(0.158655) / 10) = 1 - 0.831851.
  const auto interval = qel::clopper_pearson(0, 10);
  EXPECT_EQ(interval.lower, 0.0);
  EXPECT_NEAR(interval.upper, 0.168149, 1e-6);
  EXPECT_NEAR(std::pow(1 - interval.upper, 10), kTail, 1e-9);
}

TEST(ClopperPearson, EverythingPassedHasUpperBoundOne) {
  // Lower bound l solves l^10 = tail: exp(ln(0.158655) / 10) = 0.831851.
  const auto interval = qel::clopper_pearson(10, 10);
  EXPECT_EQ(interval.upper, 1.0);
  EXPECT_NEAR(interval.lower, 0.831851, 1e-6);
}

TEST(ClopperPearson, HalfPassedIsSymmetricAndLeavesEqualTails) {
  // By bisection on the binomial tail: P(X >= 5 | p = 0.30482) = 0.158655. (The
  // often quoted [0.3257, 0.6743] leaves tails of 0.198: it is not this interval.)
  const auto interval = qel::clopper_pearson(5, 10);
  EXPECT_NEAR(interval.lower, 0.304818, 1e-6);
  EXPECT_NEAR(interval.upper, 0.695182, 1e-6);
  EXPECT_NEAR(interval.lower + interval.upper, 1.0, 1e-12);
  // The bounds are where seeing 5 or more (resp. 5 or fewer) becomes that unlikely.
  EXPECT_NEAR(upper_tail(5, 10, interval.lower), kTail, 1e-9);
  EXPECT_NEAR(1 - upper_tail(6, 10, interval.upper), kTail, 1e-9);
}

TEST(ClopperPearson, WiderLevelGivesWiderInterval) {
  const auto sigma = qel::clopper_pearson(3, 20);
  const auto wide = qel::clopper_pearson(3, 20, 0.95);
  EXPECT_LT(wide.lower, sigma.lower);
  EXPECT_GT(wide.upper, sigma.upper);
}

using Wide = boost::multiprecision::cpp_bin_float_50;
// 300 bits: a quotient of 64-bit counts is never that close to a tie between doubles.
using Exact = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<300, boost::multiprecision::digit_base_2>>;

// The q-quantile of Beta(a, b) by its Cornish-Fisher expansion to the third
// order. Its remainder is of the order of the skewness cubed times the
// standard deviation: below 1e-18 of the distance to the mean when a and b
// both exceed 2^40, far below a double's digits.
Wide beta_quantile_asymptotic(const Wide& a, const Wide& b, double q) {
  const Wide s = a + b;
  const Wide mean = a / s;
  const Wide sigma = sqrt(a * b / (s * s * (s + 1)));
  const Wide skew = 2 * (b - a) * sqrt(s + 1) / ((s + 2) * sqrt(a * b));
  const Wide kurt =
      6 * ((a - b) * (a - b) * (s + 1) - a * b * (s + 2)) / (a * b * (s + 2) * (s + 3));
  const Wide z = -sqrt(Wide(2)) * boost::math::erfc_inv(Wide(2) * Wide(q));
  const Wide z2 = z * z;
  return mean + sigma * (z + skew / 6 * (z2 - 1) + kurt / 24 * (z2 * z - 3 * z) -
                         skew * skew / 36 * (2 * z2 * z - 5 * z));
}

// Whether `value` is the double nearest to passed / total.
bool is_nearest_double(double value, std::uint64_t passed, std::uint64_t total) {
  const Exact exact = Exact(passed) / Exact(total);
  const Exact distance = abs(Exact(value) - exact);
  for (double neighbour : {std::nextafter(value, 0.0), std::nextafter(value, 2.0)})
    if (abs(Exact(neighbour) - exact) < distance) return false;
  return true;
}

TEST(ClopperPearson, CountsNear64BitsGiveTheIntervalToTheLastDigits) {
  // Counts only a merge of many parts reaches; each side of the interval holds
  // more than 2^40 entries, where the expansion is exact to a double's digits.
  // The largest show the digits that quantiles in double lose (tenths near 2^64).
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t passed, total;
  } cases[] = {
      {std::uint64_t{1} << 49, (std::uint64_t{1} << 50) + 3},
      {std::uint64_t{1} << 62, std::uint64_t{1} << 63},
      {(std::uint64_t{1} << 62) - 99, (std::uint64_t{1} << 63) + 7},
      {(std::uint64_t{1} << 63) + 12345, kMax},
      {kMax / 3, kMax},
      {kMax / 3 * 2, kMax},
  };
  const double tail = (1 - qel::kOneSigma) / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passed) + " / " + std::to_string(c.total));
    const Wide k(c.passed), n(c.total);
    const Wide efficiency = k / n;
    const double error_low =
        static_cast<double>(efficiency - beta_quantile_asymptotic(k, n - k + 1, tail));
    const double error_high =
        static_cast<double>(beta_quantile_asymptotic(k + 1, n - k, 1 - tail) - efficiency);
    const auto got = qel::efficiency_interval(c.passed, c.total);
    EXPECT_TRUE(is_nearest_double(got.efficiency, c.passed, c.total)) << got.efficiency;
    // Within two units of the last place of the distances.
    EXPECT_NEAR(got.error_low, error_low, 4 * std::numeric_limits<double>::epsilon() * error_low);
    EXPECT_NEAR(got.error_high, error_high,
                4 * std::numeric_limits<double>::epsilon() * error_high);
    const auto bounds = qel::clopper_pearson(c.passed, c.total);
    EXPECT_NEAR(bounds.lower, got.efficiency - error_low, 1e-15);
    EXPECT_NEAR(bounds.upper, got.efficiency + error_high, 1e-15);
  }
}

TEST(ClopperPearson, RefusesCountsTooUnevenForTheQuantiles) {
  // Where the beta quantiles give up, a message rather than a rough interval.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const std::uint64_t passed : {std::uint64_t{1} << 45, kMax - (std::uint64_t{1} << 45)}) {
    SCOPED_TRACE(passed);
    EXPECT_THROW(qel::efficiency_interval(passed, kMax), exogam::Error);
  }
}

TEST(ClopperPearson, EfficiencyOfCountsAbove53BitsIsRoundedOnce) {
  // Converting each count to double first rounds twice: 2^53 + 1 becomes 2^53.
  const struct {
    std::uint64_t passed, total;
  } cases[] = {
      {(std::uint64_t{1} << 53) + 1, (std::uint64_t{1} << 54) + 1},
      {std::numeric_limits<std::uint64_t>::max() - 2048, std::numeric_limits<std::uint64_t>::max()},
      {3, (std::uint64_t{1} << 60) + 1},
      {7, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passed) + " / " + std::to_string(c.total));
    EXPECT_TRUE(is_nearest_double(qel::efficiency_ratio(c.passed, c.total), c.passed, c.total));
  }
}

}  // namespace
