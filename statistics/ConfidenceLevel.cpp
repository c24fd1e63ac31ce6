/*
 * Checks that a confidence level is usable and converts it to a normal quantile.
 */
#include "ConfidenceLevel.h"

#include <boost/math/special_functions/erf.hpp>
#include <charconv>
#include <cmath>
#include <string>

#include "ProgramError.h"

namespace qel {

void check_level(double level) {
  // NaN fails both comparisons and is refused too.
  if (level > 0 && level < 1) return;
  char buffer[64];
  // to_chars writes no terminating zero, so the string is built from its end pointer.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, level).ptr;
  throw exogam::Error("confidence level " + std::string(buffer, end) +
                      " is not between 0 and 1; give the probability the interval holds, as "
                      "0.6827 or 0.95");
}

double two_sided_z(double level) {
  // P(-z < Z < z) is erf(z / sqrt(2)), solved here for z; level 0.95 gives about 1.96.
  return std::sqrt(2.0) * boost::math::erf_inv(level);
}

}  // namespace qel
