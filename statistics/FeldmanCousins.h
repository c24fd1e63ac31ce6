#pragma once

#include <cstdint>

#include "ConfidenceLevel.h"
#include "Interval.h"

namespace qel {

// The counts a Feldman-Cousins acceptance region holds: low to high, both included.
struct AcceptanceRegion {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// Feldman and Cousins' acceptance region for a binomial(total, p): the counts
// x taken in order of the likelihood ratio P(x | p) / P(x | x / total), the
// highest first, until they hold at least `level` of the probability. The
// ratio is concave in x (in logarithms), so the region is one run of counts.
AcceptanceRegion feldman_cousins_region(std::uint64_t total, double p, double level);

// Feldman and Cousins' interval for `passed` of `total`: the p whose acceptance
// region holds `passed`, from the lowest p whose region reaches up to it to
// the highest whose region starts at or below it. Neither central nor
// shortest: the ordering picks it. 0 of n has lower bound 0 and n of n upper
// bound 1. The construction is over whole counts only, so effective entries
// that are not whole are refused, and so are totals above 2^32 (each step
// walks some sqrt(total) counts).
Interval feldman_cousins_interval(double passed, double total, double level = kOneSigma);

}  // namespace qel
