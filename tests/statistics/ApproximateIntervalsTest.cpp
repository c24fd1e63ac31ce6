// The closed-form intervals against their papers' formulas, written here in
// another form: Wilson's as the roots of its quadratic, z found by bisection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ApproximateIntervals.h"

namespace {

const double kLevels[] = {qel::kOneSigma, 0.9, 0.95, 0.99};

// z with erf(z / sqrt 2) = level, by bisection.
long double z_of(double level) {
  long double low = 0, high = 10;
  for (int i = 0; i < 200; ++i) {
    const long double middle = (low + high) / 2;
    (std::erf(middle / std::sqrt(2.0L)) < level ? low : high) = middle;
  }
  return (low + high) / 2;
}

struct Case {
  double passed, total;
};
const Case kCases[] = {{0, 1},      {1, 1},   {0, 10},  {10, 10},   {3, 20},    {17, 50},
                       {2.5, 7.25}, {0, 1e9}, {3, 1e9}, {5e8, 1e9}, {1e9, 1e9}, {0.3, 0.9}};

template <typename Check>
void for_each_case(Check check) {
  for (const auto& c : kCases)
    for (const double level : kLevels) {
      SCOPED_TRACE(std::to_string(c.passed) + " of " + std::to_string(c.total) + " at " +
                   std::to_string(level));
      check(static_cast<long double>(c.passed), static_cast<long double>(c.total), level,
            z_of(level));
    }
}

// Agreement to 1e-13 of the distance from the nearer end of [0, 1], or 1e-15.
void expect_close(double got, long double expected) {
  const long double scale = std::max(1e-2L, std::min(expected, 1 - expected));
  EXPECT_NEAR(got, static_cast<double>(expected), static_cast<double>(1e-13L * scale) + 1e-15)
      << "expected " << static_cast<double>(expected);
}

TEST(ApproximateIntervals, NormalIsWaldsCutToTheUnitInterval) {
  for_each_case([](long double k, long double n, double level, long double z) {
    const long double p = k / n;
    const long double half = z * std::sqrt(p * (1 - p) / n);
    const auto interval =
        qel::normal_interval(static_cast<double>(k), static_cast<double>(n), level);
    expect_close(interval.lower, std::max(0.0L, p - half));
    expect_close(interval.upper, std::min(1.0L, p + half));
  });
}

TEST(ApproximateIntervals, WilsonsBoundsAreTheRootsOfItsQuadratic) {
  // (p - k/n)^2 = z^2 p (1 - p) / n, that is
  // (1 + z^2/n) p^2 - (2 k/n + z^2/n) p + (k/n)^2 = 0.
  for_each_case([](long double k, long double n, double level, long double z) {
    const long double phat = k / n, w = z * z / n;
    const long double a = 1 + w, b = -(2 * phat + w), c = phat * phat;
    // The roots as q / a and c / q, q = (-b + sqrt(b^2 - 4 a c)) / 2, with
    // b^2 - 4 a c = w (4 k/n (1 - k/n) + w): no cancellation.
    const long double q = (-b + std::sqrt(w * (4 * phat * (1 - phat) + w))) / 2;
    const auto interval =
        qel::wilson_interval(static_cast<double>(k), static_cast<double>(n), level);
    expect_close(interval.lower, std::max(0.0L, c / q));
    expect_close(interval.upper, std::min(1.0L, q / a));
    if (k == 0) {
      EXPECT_EQ(interval.lower, 0.0);
      expect_close(interval.upper, z * z / (n + z * z));
    }
    if (k == n) {
      EXPECT_EQ(interval.upper, 1.0);
      expect_close(interval.lower, n / (n + z * z));
    }
  });
}

TEST(ApproximateIntervals, AgrestiCoullIsWaldsAroundTheAdjustedCounts) {
  // n~ = n + z^2, p~ = (k + z^2/2) / n~, p~ +- z sqrt(p~ (1 - p~) / n~).
  for_each_case([](long double k, long double n, double level, long double z) {
    const long double entries = n + z * z;
    const long double p = (k + z * z / 2) / entries;
    const long double half = z * std::sqrt(p * (1 - p) / entries);
    const auto interval =
        qel::agresti_coull_interval(static_cast<double>(k), static_cast<double>(n), level);
    expect_close(interval.lower, std::max(0.0L, p - half));
    expect_close(interval.upper, std::min(1.0L, p + half));
    if (k == 0) {
      EXPECT_EQ(interval.lower, 0.0);
    }
    if (k == n) {
      EXPECT_EQ(interval.upper, 1.0);
    }
  });
}

TEST(ApproximateIntervals, RefuseLevelsOutsideTheUnitInterval) {
  for (const double level : {0.0, 1.0, -0.1, 1.5, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(level);
    EXPECT_ANY_THROW(qel::normal_interval(3, 10, level));
    EXPECT_ANY_THROW(qel::wilson_interval(3, 10, level));
    EXPECT_ANY_THROW(qel::agresti_coull_interval(3, 10, level));
  }
}

}  // namespace
