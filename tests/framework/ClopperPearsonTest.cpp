#include <gtest/gtest.h>

#include <cmath>

#include "ClopperPearson.h"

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

}  // namespace
