/*
 * Feeds chosen draws u from [0, 1) to both kinds of energy source and compares the energies they
 * return: europium-152 lines picked by cumulative intensity, and a uniform range whose upper end
 * must stay out of reach.
 */
#include "EnergySource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kJustBelowOne = std::nextafter(1.0, 0.0);

TEST(EnergySource, Europium152MapsDrawsOntoLinesByCumulativeIntensity) {
  const auto source = sample::EnergySource::europium152();
  double total = 0.0;
  for (const auto& line : sample::europium152_lines()) total += line.intensity_percent;
  const double first_share = 28.5 / total;
  struct Case {
    double u;
    double energy_keV;
  };
  // The factors 0.999 and 1.001 land just to either side of a cumulative boundary, so that
  // rounding in the sums cannot decide which line comes out.
  const Case cases[] = {
      {0.0, 121.78},
      {first_share * 0.999, 121.78},
      {first_share * 1.001, 244.70},
      {(28.5 + 7.55 + 26.6) / total * 1.001, 411.12},
      {kJustBelowOne, 1408.01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(source.energy_keV(c.u), c.energy_keV);
  }
}

TEST(EnergySource, UniformSpreadsDrawsOverTheHalfOpenRange) {
  const auto source = sample::EnergySource::uniform(100.0, 200.0);
  EXPECT_EQ(source.energy_keV(0.0), 100.0);
  EXPECT_EQ(source.energy_keV(0.25), 125.0);
  EXPECT_LT(source.energy_keV(kJustBelowOne), 200.0);
  // A range so narrow that rounding would reach its upper end.
  const auto narrow = sample::EnergySource::uniform(1000.0, std::nextafter(1000.0, 2000.0));
  EXPECT_EQ(narrow.energy_keV(kJustBelowOne), 1000.0);
}

}  // namespace
