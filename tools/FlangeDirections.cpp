#include "FlangeDirections.h"

#include <cmath>

namespace sample {
namespace {

constexpr double q = 0.70710678118654752;  // sqrt(2) / 2

// Where each flange's rotation carries the detector axis (0, 1, 0): flanges 6 to
// 13 in the x-y plane every 45 degrees, 1, 14, 15 and 16 at 45 degrees from +z,
// 2 to 5 at 135 degrees from +z, 17 on -z and 18 on +z.
constexpr std::array<Direction, kFlangeCount> kDirections{{
    {0, q, q},    // 1
    {q, 0, -q},   // 2
    {-q, 0, -q},  // 3
    {0, q, -q},   // 4
    {0, -q, -q},  // 5
    {-1, 0, 0},   // 6
    {-q, -q, 0},  // 7
    {0, -1, 0},   // 8
    {q, -q, 0},   // 9
    {1, 0, 0},    // 10
    {q, q, 0},    // 11
    {0, 1, 0},    // 12
    {-q, q, 0},   // 13
    {0, -q, q},   // 14
    {q, 0, q},    // 15
    {-q, 0, q},   // 16
    {0, 0, -1},   // 17
    {0, 0, 1},    // 18
}};

}  // namespace

const std::array<Direction, kFlangeCount>& flange_directions() {
  return kDirections;
}

int flange_seeing(const Direction& ray) {
  constexpr double kPi = 3.141592653589793;
  static const double cos_half_angle = std::cos(kAcceptanceHalfAngleDeg * kPi / 180.0);
  for (int i = 0; i < kFlangeCount; ++i) {
    const Direction& axis = kDirections[i];
    if (ray.x * axis.x + ray.y * axis.y + ray.z * axis.z >= cos_half_angle) return i + 1;
  }
  return 0;
}

}  // namespace sample
