#pragma once

#include <vector>

namespace sample {

// A gamma-ray line: energy in keV and relative intensity in percent.
struct GammaLine {
  double energy_keV;
  double intensity_percent;
};

// The eleven strong lines of europium-152.
const std::vector<GammaLine>& europium152_lines();

// Where the ray energies come from: a source's lines weighted by their
// intensities, or a uniform spread over [low, high) keV.
class EnergySource {
 public:
  static EnergySource europium152();
  static EnergySource uniform(double low_keV, double high_keV);

  // The energy for a uniform draw u in [0, 1), by inverse cumulative distribution.
  double energy_keV(double u) const;

 private:
  EnergySource() = default;

  std::vector<double> line_energies_;  // empty for a uniform spread
  std::vector<double> cumulative_;     // running sum of intensities, normalised to 1
  double low_keV_ = 0.0;
  double high_keV_ = 0.0;
};

}  // namespace sample
