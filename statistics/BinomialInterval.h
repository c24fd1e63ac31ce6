#pragma once

#include <cstdint>

#include "ClopperPearson.h"
#include "IntervalMethod.h"

namespace qel {

// The interval the choice names for `passed` of `total` (0 <= passed <= total,
// total > 0, both finite), effective entries of weighted bins: they need not
// be whole except for Feldman-Cousins.
// Throws Error for counts or a choice that cannot be used.
Interval effective_interval(const IntervalChoice& choice, double passed, double total);

// The same for whole counts up to 2^64: Clopper-Pearson's and the central
// Bayesian intervals keep a double's digits above 2^32 entries (worked out in
// 50 digits there); the closed forms need no more than doubles; mid-P,
// Feldman-Cousins and the shortest posterior intervals are refused there.
Interval binomial_interval(const IntervalChoice& choice, std::uint64_t passed, std::uint64_t total);

// passed / total rounded once and the distances from it down and up to the
// interval's bounds. The default choice gives exactly what
// efficiency_interval(passed, total) gives. A distance is negative when the
// interval does not hold passed / total, which only a prior can do (a strong
// Beta(alpha, beta) prior, or the shortest posterior interval away from 0 of n).
EfficiencyInterval efficiency_interval(const IntervalChoice& choice, std::uint64_t passed,
                                       std::uint64_t total);

}  // namespace qel
