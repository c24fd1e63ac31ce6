#pragma once

namespace sample {

// Probability that a ray seen by a flange leaves its whole energy in the crystal:
// p(E) = min(1, 0.9 * (E / 100 keV)^-0.55). A smooth power law falling from 0.9
// at 100 keV to about 0.21 at 1408 keV, the shape of a germanium photopeak
// efficiency curve above its low-energy turnover; 1 below about 83 keV.
double photopeak_probability(double energy_keV);

}  // namespace sample
