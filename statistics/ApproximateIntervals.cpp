/*
 * Closed-form binomial intervals that share one pattern: check the level, turn it into z, work out
 * a center and a half width, and cut the result to [0, 1] with clipped().
 */
#include "ApproximateIntervals.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {

Interval clipped(double center, double half) {
  return {std::max(0.0, center - half), std::min(1.0, center + half)};
}

}  // namespace

Interval normal_interval(double passed, double total, double level) {
  check_level(level);
  const double z = two_sided_z(level);
  const double p = passed / total;
  return clipped(p, z * std::sqrt(p * (1 - p) / total));
}

Interval wilson_interval(double passed, double total, double level) {
  check_level(level);
  const double z = two_sided_z(level);
  const double z2 = z * z;
  const double center = (passed + z2 / 2) / (total + z2);
  // For 0 of 4 at z = 1 the root is 1/2, so half and center are both 0.1 and the interval is [0,
  // 0.2].
  const double half = z / (total + z2) * std::sqrt(passed * (total - passed) / total + z2 / 4);
  Interval interval = clipped(center, half);
  // The bound at an edge is the edge itself; the formula reaches it only up to rounding.
  if (passed == 0) interval.lower = 0;
  if (passed == total) interval.upper = 1;
  return interval;
}

Interval agresti_coull_interval(double passed, double total, double level) {
  check_level(level);
  const double z = two_sided_z(level);
  const double entries = total + z * z;
  // For 0 of 4 at z = 1 this is 0.5 / 5 = 0.1.
  const double p = (passed + z * z / 2) / entries;
  return clipped(p, z * std::sqrt(p * (1 - p) / entries));
}

}  // namespace qel
