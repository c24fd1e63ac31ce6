#pragma once

#include <array>

namespace sample {

// A direction in the array frame (x, y, z); a unit vector where it matters.
struct Direction {
  double x;
  double y;
  double z;
};

inline constexpr int kFlangeCount = 18;

// Half-angle of the cone around a flange's axis within which that flange sees a
// ray. At 147 mm the neighbouring axes are 45 degrees apart, so 20-degree cones
// never overlap and a ray is seen by at most one flange.
inline constexpr double kAcceptanceHalfAngleDeg = 20.0;

// Unit vector along the axis of flange n (origin out to the detector) at index n - 1.
const std::array<Direction, kFlangeCount>& flange_directions();

// The flange (1 to 18) whose acceptance cone holds the unit vector `ray`, or 0
// when the ray misses every flange.
int flange_seeing(const Direction& ray);

}  // namespace sample
