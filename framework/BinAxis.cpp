#include "BinAxis.h"

#include <cmath>
#include <limits>

namespace qel {

BinAxis::BinAxis(int bins, double low, double high)
    : bins_(bins),
      low_(low),
      high_(high),
      bin_width_((high - low) / bins),
      bins_per_unit_(bins / (high - low)),
      divides_(!std::isnormal(bins_per_unit_)) {
  const double width = high - low;  // finite: the definitions check it
  edges_.reserve(static_cast<std::size_t>(bins) + 1);
  for (int i = 0; i < bins; ++i) {
    // width * i overflows only for a width near the largest double; the edge is
    // then taken from the width of one bin.
    const double offset = width * i;
    edges_.push_back(std::isfinite(offset) ? low + offset / bins : low + bin_width_ * i);
  }
  edges_.push_back(high);
}

double BinAxis::slot_low(std::size_t slot) const {
  return slot == 0 ? -std::numeric_limits<double>::infinity() : edges_[slot - 1];
}

double BinAxis::slot_high(std::size_t slot) const {
  return slot == slots() - 1 ? std::numeric_limits<double>::infinity() : edges_[slot];
}

}  // namespace qel
