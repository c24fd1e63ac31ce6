/*
 * Turns seeded random words into simulated rays: next() draws energy, direction and a full-energy
 * number, then finds the flange and decides whether the energy was fully recorded. Crystals come
 * from a second engine, so switching them on leaves the main sequence alone. The weight is
 * computed from the finished event and draws nothing.
 */
#include "SampleEvent.h"

#include <cmath>
#include <utility>

#include "FlangeDirections.h"
#include "PhotopeakProbability.h"
#include "UnitInterval.h"

namespace sample {

EventGenerator::EventGenerator(EnergySource source, std::uint64_t seed)
    : EventGenerator(std::move(source), seed, Probability()) {}

// The xor with a nonzero constant gives the crystal engine a seed that always differs from the
// main one.
EventGenerator::EventGenerator(EnergySource source, std::uint64_t seed, Probability full_energy)
    : source_(std::move(source)),
      engine_(seed),
      crystal_engine_(seed ^ 0x9e3779b97f4a7c15ULL),
      full_energy_(std::move(full_energy)) {}

void EventGenerator::DrawCrystals() {
  crystals_ = true;
}

SampleEvent EventGenerator::next() {
  constexpr double kTwoPi = 2.0 * 3.141592653589793;
  const double energy = source_.energy_keV(unit_interval(engine_()));
  const double cos_theta = 2.0 * unit_interval(engine_()) - 1.0;
  const double phi = kTwoPi * unit_interval(engine_());
  // Drawn before the flange is known, so an unseen ray uses up as many words as a seen one and
  // later events keep their values.
  const double full_energy_draw = unit_interval(engine_());

  const double sin_theta = std::sqrt(1.0 - cos_theta * cos_theta);
  const Direction ray{sin_theta * std::cos(phi), sin_theta * std::sin(phi), cos_theta};
  const int flange = flange_seeing(ray);
  const double probability = full_energy_ ? full_energy_(energy) : photopeak_probability(energy);
  const bool full = flange != 0 && full_energy_draw < probability;
  SampleEvent event{energy, std::acos(cos_theta), phi, full ? 1 : 0, flange};
  if (crystals_ && flange != 0) {
    // The draw is below 1, so the cast yields 0 to 3: 0.74 gives 2.96 and crystal 2. Unseen rays
    // take no crystal draw and keep -1.
    event.crystal = static_cast<int>(4 * unit_interval(crystal_engine_()));
    event.detector_id = flange - 1;
  }
  return event;
}

// Runs from 1 at theta = pi/2 to 1 + 0.1020 + 0.0091 = 1.1111 along the z axis, the same for both
// directions.
double sample_weight(const SampleEvent& event) {
  const double c2 = std::cos(event.theta) * std::cos(event.theta);
  return 1 + 0.1020 * c2 + 0.0091 * c2 * c2;
}

}  // namespace sample
