/*
 * Picks the routine for the method named in an IntervalChoice and turns counts into an interval,
 * or into a ratio with its distances to the bounds. Whole counts enter through binomial_interval,
 * which serves the methods that have an integer path of their own and passes the others on, as
 * doubles, to effective_interval. Counts that are not whole enter effective_interval directly.
 * Both check the choice first and then the counts, before the switch on the method. Nothing is
 * kept between calls.
 */
#include "BinomialInterval.h"

#include <cmath>
#include <string>

#include "ApproximateIntervals.h"
#include "BayesianInterval.h"
#include "FeldmanCousins.h"
#include "MidPInterval.h"
#include "ProgramError.h"

namespace qel {

namespace {

void check_counts(double passed, double total) {
  // A NaN in either count fails a test here and ends in the throw; a finite total also bounds
  // passed, which needs no isfinite of its own.
  if (std::isfinite(total) && total > 0 && passed >= 0 && passed <= total) return;
  throw exogam::Error("no interval for " + std::to_string(passed) + " passed of " +
                      std::to_string(total) +
                      " entries: the total must be positive and the passed count from 0 to it");
}

}  // namespace

Interval effective_interval(const IntervalChoice& choice, double passed, double total) {
  check_choice(choice);
  check_counts(passed, total);
  switch (choice.method) {
    case IntervalMethod::clopper_pearson:
      return clopper_pearson_effective(passed, total, choice.level);
    case IntervalMethod::normal:
      return normal_interval(passed, total, choice.level);
    case IntervalMethod::wilson:
      return wilson_interval(passed, total, choice.level);
    case IntervalMethod::agresti_coull:
      return agresti_coull_interval(passed, total, choice.level);
    case IntervalMethod::feldman_cousins:
      return feldman_cousins_interval(passed, total, choice.level);
    case IntervalMethod::jeffreys:
    case IntervalMethod::uniform:
    case IntervalMethod::beta:
      return bayesian_interval(passed, total, prior_of(choice), choice.level, choice.shape);
    case IntervalMethod::mid_p:
      return mid_p_interval(passed, total, choice.level);
  }
  // Reached only for a value outside the enumerators; it gives the default Interval, [0, 1].
  return {};
}

Interval binomial_interval(const IntervalChoice& choice, std::uint64_t passed,
                           std::uint64_t total) {
  check_choice(choice);
  // Compared as integers, before any conversion: 2^53 + 1 passed of 2^53 would round to equal
  // doubles and slip through check_counts.
  if (total == 0 || passed > total)
    throw exogam::Error("no interval for " + std::to_string(passed) + " passed of " +
                        std::to_string(total) +
                        " entries: the total must be positive and the passed count from 0 to it");
  const bool large = total > kDoubleIntervalTotal;
  switch (choice.method) {
    case IntervalMethod::clopper_pearson:
      return clopper_pearson(passed, total, choice.level);
    case IntervalMethod::jeffreys:
    case IntervalMethod::uniform:
    case IntervalMethod::beta:
      return bayesian_interval_of_counts(passed, total, prior_of(choice), choice.level,
                                         choice.shape);
    case IntervalMethod::mid_p:
      // Exactly 2^32 entries still pass. Feldman-Cousins has no case here because
      // feldman_cousins_interval refuses larger totals itself.
      if (large)
        throw exogam::Error("the mid-P interval of " + std::to_string(total) +
                            " entries is not worked out above 2^32 entries; choose another "
                            "interval");
      break;
    default:
      break;
  }
  // Totals above 2^53 may be rounded here, but rounding keeps the order, so passed <= total still
  // holds in check_counts.
  return effective_interval(choice, static_cast<double>(passed), static_cast<double>(total));
}

EfficiencyInterval efficiency_interval(const IntervalChoice& choice, std::uint64_t passed,
                                       std::uint64_t total) {
  // The default goes to the overload that, above 2^32 entries, subtracts in 50 digits before
  // rounding; the lines below subtract bounds already rounded to doubles.
  if (is_default(choice)) return efficiency_interval(passed, total, choice.level);
  const Interval interval = binomial_interval(choice, passed, total);
  EfficiencyInterval result;
  result.efficiency = efficiency_ratio(passed, total);
  // Left signed, not clamped at 0 as in weighted_efficiency_interval, so the bounds can be had
  // back from the distances, up to rounding.
  result.error_low = result.efficiency - interval.lower;
  result.error_high = interval.upper - result.efficiency;
  return result;
}

}  // namespace qel
