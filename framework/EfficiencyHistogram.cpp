#include "EfficiencyHistogram.h"

#include <cmath>
#include <limits>
#include <string>

namespace qel {

EfficiencyHistogram::EfficiencyHistogram(EfficiencyDefinition definition, std::vector<int> flanges,
                                         bool crystals)
    : definition_(std::move(definition)),
      flanges_(std::move(flanges)),
      bin_width_((definition_.high - definition_.low) / definition_.bins),
      bins_per_unit_(definition_.bins / (definition_.high - definition_.low)),
      divides_(!std::isnormal(bins_per_unit_)),
      blocks_per_flange_(crystals ? 1 + kCrystals : 1),
      total_(static_cast<std::size_t>(definition_.bins) + 2, 0),
      passed_(total_.size(), 0),
      passed_by_flange_(flanges_.size() * blocks_per_flange_ * total_.size(), 0),
      smallest_(std::numeric_limits<double>::infinity()),
      largest_(-std::numeric_limits<double>::infinity()) {
  const int bins = definition_.bins;
  const double width = definition_.high - definition_.low;  // finite: the definitions check it
  edges_.reserve(static_cast<std::size_t>(bins) + 1);
  for (int i = 0; i < bins; ++i) {
    // width * i overflows only for a width near the largest double; the edge is
    // then taken from the width of one bin.
    const double offset = width * i;
    edges_.push_back(std::isfinite(offset) ? definition_.low + offset / bins
                                           : definition_.low + bin_width_ * i);
  }
  edges_.push_back(definition_.high);
  flange_index_.fill(-1);
  for (std::size_t i = 0; i < flanges_.size(); ++i)
    flange_index_[flanges_[i]] = static_cast<int>(i);
}

std::uint64_t EfficiencyHistogram::entries() const {
  std::uint64_t sum = 0;
  for (const std::uint64_t count : total_) sum += count;
  return sum;
}

void append_result_rows(std::vector<ResultRow>& rows, const EfficiencyHistogram& histogram,
                        const std::string& flange, const std::uint64_t* total,
                        const std::uint64_t* passed, const std::string& crystal) {
  const int bins = histogram.definition().bins;
  const double infinity = std::numeric_limits<double>::infinity();
  for (int slot = 0; slot <= bins + 1; ++slot) {
    ResultRow row;
    row.name = histogram.definition().name;
    row.flange = flange;
    row.crystal = crystal;
    row.bin_low = slot == 0 ? -infinity : histogram.edge(slot - 1);
    row.bin_high = slot == bins + 1 ? infinity : histogram.edge(slot);
    row.total = total[slot];
    row.passed = passed[slot];
    set_efficiency(row);
    rows.push_back(std::move(row));
  }
}

std::vector<ResultRow> EfficiencyHistogram::results() const {
  std::vector<ResultRow> rows;
  append_result_rows(rows, *this, "all", total_.data(), passed_.data());
  for (std::size_t i = 0; i < flanges_.size(); ++i) {
    const std::string flange = std::to_string(flanges_[i]);
    for (std::size_t b = 0; b < blocks_per_flange_; ++b)
      append_result_rows(rows, *this, flange, total_.data(),
                         passed_by_flange_.data() + (i * blocks_per_flange_ + b) * total_.size(),
                         b == 0 ? "" : std::to_string(b - 1));
  }
  return rows;
}

}  // namespace qel
