/*
 * Turns a uniform random number into a gamma-ray energy, either by choosing a source line in
 * proportion to its intensity or by spreading evenly over a range; an empty line list marks the
 * second case.
 */
#include "EnergySource.h"

#include <algorithm>
#include <cmath>

namespace sample {

const std::vector<GammaLine>& europium152_lines() {
  static const std::vector<GammaLine> lines{
      {121.78, 28.5},  {244.70, 7.55},  {344.28, 26.6},  {411.12, 2.24},
      {443.96, 2.83},  {778.90, 12.9},  {867.38, 4.23},  {964.08, 14.5},
      {1085.84, 10.1}, {1112.08, 13.7}, {1408.01, 20.9},
  };
  return lines;
}

EnergySource EnergySource::europium152() {
  EnergySource source;
  double sum = 0.0;
  for (const GammaLine& line : europium152_lines()) {
    sum += line.intensity_percent;
    source.line_energies_.push_back(line.energy_keV);
    source.cumulative_.push_back(sum);
  }
  for (double& c : source.cumulative_) c /= sum;
  return source;
}

EnergySource EnergySource::uniform(double low_keV, double high_keV) {
  EnergySource source;
  source.low_keV_ = low_keV;
  source.high_keV_ = high_keV;
  return source;
}

double EnergySource::energy_keV(double u) const {
  if (line_energies_.empty()) {
    const double e = low_keV_ + (high_keV_ - low_keV_) * u;
    // Rounding can land on `high` for u just below 1; keep the range half-open.
    return e < high_keV_ ? e : std::nextafter(high_keV_, low_keV_);
  }
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
  // For u = 0.2 the first shares end at 28.5 / 144.05 = 0.198 and 36.05 / 144.05 = 0.250, so index
  // 1, 244.70 keV, is chosen. The minimum keeps u = 1 on the last line.
  const auto index = std::min<std::size_t>(it - cumulative_.begin(), line_energies_.size() - 1);
  return line_energies_[index];
}

}  // namespace sample
