#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "EnergySource.h"

namespace sample {

// One entry of the simulated tree.
struct SampleEvent {
  double energy_keV;
  double theta;     // rad, polar angle from +z, [0, pi]
  double phi;       // rad, azimuth from +x towards +y, [0, 2 pi)
  int full_energy;  // 1 when the whole energy was recorded, else 0
  int flange;       // the flange that saw the ray, 0 for none
  // With crystals: the crystal of that flange that saw it, 0 to 3, and the
  // flange numbered from 0; -1 for none.
  int crystal = -1;
  int detector_id = -1;
};

// The weight --weight writes with an event: the angular correlation
// W(theta) = 1 + a2 cos^2 theta + a4 cos^4 theta of a gamma-gamma cascade
// (60Co's coefficients, a2 = 0.1020, a4 = 0.0091), a function of the drawn
// direction, so that the other values stay those of the same seed without it.
double sample_weight(const SampleEvent& event);

// Draws events one after another from a seeded std::mt19937_64, whose sequence
// the standard fixes, so that a seed always gives the same sample.
//
// Model: a gamma ray leaves the array's centre in an isotropic direction
// (cos theta uniform in [-1, 1), phi uniform in [0, 2 pi)), with an energy from
// `source`. The flange whose 20-degree acceptance cone holds the direction sees
// it (flange_seeing); a seen ray counts as full energy when a uniform draw falls
// below photopeak_probability(energy), or the probability given. Every event
// takes exactly four draws, in the order energy, cos theta, phi, full energy,
// seen or not.
class EventGenerator {
 public:
  // The probability that a seen ray counts as full energy, by energy in keV.
  using Probability = std::function<double(double)>;

  EventGenerator(EnergySource source, std::uint64_t seed);
  // With another full-energy probability than photopeak_probability.
  EventGenerator(EnergySource source, std::uint64_t seed, Probability full_energy);

  // Gives every seen ray a crystal, drawn from a sequence of its own (of the
  // seed too), so that the other values stay those of the seed.
  void DrawCrystals();

  SampleEvent next();

 private:
  EnergySource source_;
  std::mt19937_64 engine_;
  bool crystals_ = false;
  std::mt19937_64 crystal_engine_;
  Probability full_energy_;  // empty: photopeak_probability
};

}  // namespace sample
