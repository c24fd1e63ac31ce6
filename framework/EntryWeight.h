#pragma once

#include <cstdint>
#include <string>

#include "EfficiencyDefinitions.h"

namespace qel {

// The weights an entry may carry: 0 (the entry then adds nothing to any sum)
// or a number from 1e-100 to 1e100. A NaN or infinity has no sum; a negative
// weight would make passed / total no probability (more passed than entries,
// an efficiency outside [0, 1]) and its interval meaningless; and outside the
// range the sums of squares would leave the doubles (a square below the
// smallest normal, or 2^64 squares past the largest double).
constexpr double kSmallestWeight = 1e-100;
constexpr double kLargestWeight = 1e100;
inline bool weight_accepted(double w) {
  return w == 0 || (w >= kSmallestWeight && w <= kLargestWeight);  // false for NaN
}

// An entry whose weight is not accepted, thrown by the fill; `entry` counts
// from the pass's first entry (0).
struct RefusedWeight {
  std::uint64_t entry;
  const EfficiencyDefinition* definition;
  double weight;
};

// Why `w` (not accepted) weighs nothing, to follow "... is <w>".
std::string weight_refusal(double w);

}  // namespace qel
