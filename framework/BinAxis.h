#pragma once

#include <cstddef>
#include <vector>

namespace qel {

// One variable's equal bins over [low, high), with the edges the results write.
// Slot 0 is the underflow (v < low), slots 1..bins the bins, slot bins+1 the
// overflow (v >= high, and NaN, so that every entry is counted somewhere).
class BinAxis {
 public:
  // `bins` above 0 and low < high with a finite width, as the definitions check.
  BinAxis(int bins, double low, double high);

  int bins() const { return bins_; }
  std::size_t slots() const { return static_cast<std::size_t>(bins_) + 2; }
  // The slot of v, between 0 and bins + 1. Inline: it runs for every entry of
  // every efficiency.
  std::size_t slot_of(double v) const {
    if (v < low_) return 0;
    if (!(v < high_)) return static_cast<std::size_t>(bins_) + 1;  // also NaN
    // v is inside [low, high) here, so v - low is finite and not negative. Where
    // bins / (high - low) overflows (a range narrower than a bin count's
    // reciprocal of the largest double), divide by the bin width instead.
    const double offset = v - low_;
    const double estimate = divides_ ? offset / bin_width_ : offset * bins_per_unit_;
    // Converted only once known to be below bins: a double beyond int's range
    // (or NaN) has no int.
    int bin = estimate < bins_ ? static_cast<int>(estimate) : bins_ - 1;
    // Rounding may put v a bin off the edges written in the results; follow
    // the edges.
    while (bin > 0 && v < edges_[static_cast<std::size_t>(bin)]) --bin;
    while (bin + 1 < bins_ && v >= edges_[static_cast<std::size_t>(bin) + 1]) ++bin;
    return static_cast<std::size_t>(bin) + 1;
  }
  // Whether `slot` is a bin, not the underflow or overflow.
  bool binned(std::size_t slot) const { return slot - 1 < static_cast<std::size_t>(bins_); }
  // The lower edge of bin i (0..bins-1) or the upper edge of the last (i = bins).
  double edge(int i) const { return edges_[static_cast<std::size_t>(i)]; }
  // The lower and upper edge of `slot`, -inf and inf outside the range.
  double slot_low(std::size_t slot) const;
  double slot_high(std::size_t slot) const;

 private:
  int bins_;
  double low_, high_;
  std::vector<double> edges_;  // bins + 1 edges, the ones written in the results
  double bin_width_;           // (high - low) / bins, above zero
  double bins_per_unit_;       // bins / (high - low); may overflow
  bool divides_;               // bins_per_unit_ is not a normal number: use bin_width_
};

}  // namespace qel
