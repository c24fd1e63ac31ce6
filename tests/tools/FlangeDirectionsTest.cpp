#include "FlangeDirections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sample::Direction;

constexpr double kDegree = 3.141592653589793 / 180.0;

Direction normalised(double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  return {x / n, y / n, z / n};
}

// The unit vector at `angle` from `axis`, tilted towards some direction across it.
Direction tilted(const Direction& axis, double angle) {
  const Direction helper = std::abs(axis.z) < 0.9 ? Direction{0, 0, 1} : Direction{1, 0, 0};
  const Direction across =
      normalised(axis.y * helper.z - axis.z * helper.y, axis.z * helper.x - axis.x * helper.z,
                 axis.x * helper.y - axis.y * helper.x);
  return {std::cos(angle) * axis.x + std::sin(angle) * across.x,
          std::cos(angle) * axis.y + std::sin(angle) * across.y,
          std::cos(angle) * axis.z + std::sin(angle) * across.z};
}

TEST(FlangeSeeing, EachFlangeSeesItsOwnAxisAndItsConeUpTo20Degrees) {
  const auto& axes = sample::flange_directions();
  for (int flange = 1; flange <= sample::kFlangeCount; ++flange) {
    SCOPED_TRACE(flange);
    const Direction& axis = axes[flange - 1];
    EXPECT_NEAR(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z, 1.0, 1e-15);
    EXPECT_EQ(sample::flange_seeing(axis), flange);
    EXPECT_EQ(sample::flange_seeing(tilted(axis, 19.9 * kDegree)), flange);
    EXPECT_EQ(sample::flange_seeing(tilted(axis, 20.1 * kDegree)), 0);
  }
}

TEST(FlangeSeeing, RaysBetweenTheConesAreSeenByNone) {
  const double q = std::sqrt(0.5);
  const Direction between[] = {
      normalised(1, 1, 1),        // 35 degrees from flanges 1, 11 and 15
      normalised(1, -1, -1),      // 35 degrees from flanges 2, 5 and 9
      normalised(0, q, 1 + q),    // halfway between flanges 1 and 18
      normalised(1 + q, q, 0),    // halfway between flanges 10 and 11
      normalised(0, -q, -1 - q),  // halfway between flanges 5 and 17
  };
  for (const Direction& ray : between) {
    SCOPED_TRACE(testing::Message() << ray.x << ' ' << ray.y << ' ' << ray.z);
    EXPECT_EQ(sample::flange_seeing(ray), 0);
  }
}

TEST(FlangeDirections, AreTheDetectorAxisTurnedByEachFlangesRotation) {
  // The flange's rotation: about x by a, then about y by b (quarter-pi units),
  // carries (0, 1, 0) to (sin a sin b, cos a, sin a cos b). Flange 12 is unturned.
  struct Rotation {
    int flange;
    int a;
    int b;
  };
  const Rotation rotations[] = {
      {1, 1, 0},   {2, -2, -1}, {3, -2, 1},   {4, -1, 0},   {5, -3, 0},   {6, -2, 2},
      {7, -3, 2},  {8, -4, 0},  {9, -3, -2},  {10, -2, -2}, {11, -1, -2}, {12, 0, 0},
      {13, -1, 2}, {14, 3, 0},  {15, -2, -3}, {16, -2, 3},  {17, -2, 0},  {18, 2, 0},
  };
  const double quarter_pi = 45 * kDegree;
  const auto& axes = sample::flange_directions();
  for (const auto& r : rotations) {
    SCOPED_TRACE(r.flange);
    const double a = r.a * quarter_pi;
    const double b = r.b * quarter_pi;
    const Direction& axis = axes[r.flange - 1];
    EXPECT_NEAR(axis.x, std::sin(a) * std::sin(b), 1e-15);
    EXPECT_NEAR(axis.y, std::cos(a), 1e-15);
    EXPECT_NEAR(axis.z, std::sin(a) * std::cos(b), 1e-15);
  }
}

}  // namespace
