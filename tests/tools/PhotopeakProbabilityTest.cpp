#include "PhotopeakProbability.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotopeakProbability, FollowsThePowerLawCappedAtOne) {
  struct Case {
    double energy_keV;
    double probability;
  };
  // 0.9 (E / 100 keV)^-0.55, capped at 1, worked out with bc -l at 30 digits
  // ("scale=30; 0.9*e(-0.55*l(E/100))"), here to 16 or 17 significant digits.
  // The cap is reached at 100 keV * 0.9^(1/0.55) = 82.5666... keV.
  const Case cases[] = {
      {0.0, 1.0},
      {50.0, 1.0},   // 1.3176771263510629 uncapped
      {82.53, 1.0},  // 1.0002440914385662 uncapped
      {83.0, 0.99712489340568654},
      {100.0, 0.9},
      {121.78, 0.80756172323514697},
      {344.28, 0.45597499009987049},
      {1000.0, 0.25365446381380084},
      {1408.01, 0.21014030237615033},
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
