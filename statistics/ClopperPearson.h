#pragma once

#include <cstdint>

#include "ConfidenceLevel.h"
#include "Interval.h"

namespace qel {

// Totals up to this are worked out in doubles. Above it the beta quantiles in
// double lose digits as the counts grow (some 1e-11 of the interval's width
// here, a tenth and more near 2^64), so they are worked out in 50 decimal
// digits, which is slow (about 0.1 s a bin) but only merged results reach it.
constexpr std::uint64_t kDoubleIntervalTotal = std::uint64_t{1} << 32;

// The Clopper-Pearson central interval for `passed` successes in `total` trials
// (passed <= total, total > 0), from the beta quantiles: each bound leaves
// (1 - level) / 2 of the binomial tail beyond the count seen. The lower bound
// is 0 when nothing passed and the upper bound 1 when everything passed.
Interval clopper_pearson(std::uint64_t passed, std::uint64_t total, double level = kOneSigma);

// The same for counts that need not be whole (effective entries of weighted
// bins): the beta quantiles take any positive parameters.
Interval clopper_pearson_effective(double passed, double total, double level = kOneSigma);

// passed / total (total > 0) rounded once to the nearest double.
double efficiency_ratio(std::uint64_t passed, std::uint64_t total);

// passed / total rounded once to the nearest double, and the distances from it
// down to the interval's lower bound and up to its upper bound. Above
// kDoubleIntervalTotal the distances are taken before rounding: the bounds lie
// so close to the efficiency that their difference in doubles keeps few digits.
struct EfficiencyInterval {
  double efficiency = 0;
  double error_low = 0;
  double error_high = 0;
};
EfficiencyInterval efficiency_interval(std::uint64_t passed, std::uint64_t total,
                                       double level = kOneSigma);

// The efficiency of weighted entries: passed / total (sums of weights, total
// above 0) rounded once, with the Clopper-Pearson interval over the effective
// numbers of entries: n_eff = total^2 / total_sumw2 entries, of which
// passed * total / total_sumw2 passed (the passed sum scaled by the same
// factor). With unit weights these are the counts themselves.
EfficiencyInterval weighted_efficiency_interval(double passed, double total, double total_sumw2,
                                                double level = kOneSigma);

}  // namespace qel
