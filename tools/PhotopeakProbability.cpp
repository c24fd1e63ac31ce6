/*
 * Computes a ray's full-energy probability from its energy by a power law capped at 1.
 */
#include "PhotopeakProbability.h"

#include <algorithm>
#include <cmath>

namespace sample {

double photopeak_probability(double energy_keV) {
  constexpr double kAt100keV = 0.9;
  constexpr double kExponent = -0.55;
  // Written as a negation so that NaN, too, returns 1 instead of reaching pow.
  if (!(energy_keV > 0.0)) return 1.0;
  return std::min(1.0, kAt100keV * std::pow(energy_keV / 100.0, kExponent));
}

}  // namespace sample
