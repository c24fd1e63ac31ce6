#include "PhotopeakProbability.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PhotopeakProbability, FollowsThePowerLawCappedAtOne) {
  struct Case {
    double energy_keV;
    double probability;
  };
  const Case cases[] = {
      {0.0, 1.0},
      {50.0, 1.0},
      {100.0, 0.9},
      {121.78, 0.9 * std::pow(1.2178, -0.55)},
      {1408.01, 0.9 * std::pow(14.0801, -0.55)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.energy_keV);
    EXPECT_DOUBLE_EQ(sample::photopeak_probability(c.energy_keV), c.probability);
  }
}

TEST(PhotopeakProbability, FallsSmoothlyWithEnergy) {
  double previous = sample::photopeak_probability(1.0);
  for (double e = 2.0; e <= 10000.0; e *= 1.01) {
    const double p = sample::photopeak_probability(e);
    ASSERT_LE(p, previous) << e;
    ASSERT_GT(p, 0.0) << e;
    ASSERT_LT(previous - p, 0.01) << e;
    previous = p;
  }
}

}  // namespace
