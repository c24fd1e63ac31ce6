/*
 * Gets Clopper-Pearson bounds from quantiles of two beta distributions, and the ratio passed /
 * total with its distances to them. The same formula runs in doubles for totals up to
 * kDoubleIntervalTotal and in 50-digit numbers above, except in clopper_pearson_effective, which
 * stays in doubles at any total. In the 50-digit path a distance is formed first and rounded to a
 * double last. Runtime errors from Boost in that path are turned into exogam::Error with the
 * counts in the message.
 */
#include "ClopperPearson.h"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <stdexcept>
#include <string>

#include "ProgramError.h"

namespace qel {

namespace {

using Wide = boost::multiprecision::cpp_bin_float_50;
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

// The bounds in `Real`, from counts converted to it.
template <typename Real, typename Count>
void bounds(Count passed, Count total, double level, Real& lower, Real& upper) {
  // The level check for clopper_pearson and clopper_pearson_effective, which have none of their
  // own.
  check_level(level);
  // Level 0.9 leaves 0.05 on each side. The expression is a double even when Real is Wide; only 1
  // - tail below is taken in Real.
  const Real tail = (1 - level) / 2;
  const Real k = static_cast<Real>(passed);
  const Real n = static_cast<Real>(total);
  // These stand when a quantile is skipped, since a beta distribution needs both parameters
  // positive and k = 0 or n - k = 0 would break that. For 0 of 10 at level 0.9, lower stays 0 and
  // upper is the 0.95 quantile of Beta(1, 10), 1 - 0.05^(1/10), about 0.259.
  lower = 0;
  upper = 1;
  if (passed > 0)
    lower = boost::math::quantile(boost::math::beta_distribution<Real>(k, n - k + 1), tail);
  if (passed < total)
    upper = boost::math::quantile(boost::math::beta_distribution<Real>(k + 1, n - k), 1 - tail);
}

// Boost.Math's series give up for counts past about 2^40 on both sides that
// stand far apart (2^45 passed of 2^64): refused rather than approximated.
void wide_bounds(std::uint64_t passed, std::uint64_t total, double level, Wide& lower,
                 Wide& upper) {
  // Boost.Math reports a series that does not converge as a std::runtime_error; its domain errors
  // are std::domain_error, a logic error, and pass through.
  try {
    bounds(passed, total, level, lower, upper);
  } catch (const std::runtime_error&) {
    throw exogam::Error(
        "cannot work out the Clopper-Pearson interval of " + std::to_string(passed) +
        " passed of " + std::to_string(total) +
        " entries to a double's digits: counts this large and this uneven are beyond "
        "the beta quantiles");
  }
}

// The bounds for real numbers of entries (k of n, 0 <= k <= n, n > 0).
template <typename Real>
void real_bounds(const Real& k, const Real& n, double level, Real& lower, Real& upper) {
  // Unlike bounds, this does not check the level. Fractions go straight into the parameters: 2.5
  // of 5 takes its lower bound from Beta(2.5, 3.5) and its upper from Beta(3.5, 2.5).
  const Real tail = (1 - level) / 2;
  lower = 0;
  upper = 1;
  if (k > 0)
    lower = boost::math::quantile(boost::math::beta_distribution<Real>(k, n - k + 1), tail);
  if (k < n)
    upper = boost::math::quantile(boost::math::beta_distribution<Real>(k + 1, n - k), 1 - tail);
}

}  // namespace

EfficiencyInterval weighted_efficiency_interval(double passed, double total, double total_sumw2,
                                                double level) {
  EfficiencyInterval result;
  result.efficiency = passed / total;
  // The clamp matters when passed exceeds total, as negative weights allow: 3 of 2 has efficiency
  // 1.5 and upper bound 1, so error_high is 0 and not -0.5.
  const auto distances = [&result](double lower, double upper) {
    result.error_low = std::max(0.0, result.efficiency - lower);
    result.error_high = std::max(0.0, upper - result.efficiency);
  };
  // Scaled so that a bin of unit weights gets its counts back exactly.
  const double scale = total / total_sumw2;
  // Four entries of weight 2 have total 8 and total_sumw2 16, so scale is 0.5 and n is 4; a passed
  // sum of 6 becomes k = 3.
  const double n = total * scale;
  // Rounding or negative weights could push k past n, and n - k + 1, a parameter of the lower
  // bound's distribution, must stay positive.
  const double k = std::min(passed * scale, n);
  // The precision depends on the effective number of entries, not on the sum of weights.
  if (n <= static_cast<double>(kDoubleIntervalTotal)) {
    double lower, upper;
    real_bounds(k, n, level, lower, upper);
    distances(lower, upper);
    return result;
  }
  Wide lower, upper;
  try {
    real_bounds(Wide(k), Wide(n), level, lower, upper);
  } catch (const std::runtime_error&) {
    throw exogam::Error(
        "cannot work out the Clopper-Pearson interval of " + std::to_string(k) +
        " effective passed of " + std::to_string(n) +
        " effective entries to a double's digits: numbers this large and this uneven "
        "are beyond the beta quantiles");
  }
  // Divided again in 50 digits: result.efficiency is already rounded, and its rounding error would
  // go into both distances.
  const Wide efficiency = Wide(passed) / Wide(total);
  result.error_low = std::max(0.0, static_cast<double>(efficiency - lower));
  result.error_high = std::max(0.0, static_cast<double>(upper - efficiency));
  return result;
}

Interval clopper_pearson(std::uint64_t passed, std::uint64_t total, double level) {
  Interval interval;
  if (total <= kDoubleIntervalTotal) {
    bounds(passed, total, level, interval.lower, interval.upper);
    return interval;
  }
  Wide lower, upper;
  wide_bounds(passed, total, level, lower, upper);
  interval.lower = static_cast<double>(lower);
  interval.upper = static_cast<double>(upper);
  return interval;
}

Interval clopper_pearson_effective(double passed, double total, double level) {
  Interval interval;
  bounds(passed, total, level, interval.lower, interval.upper);
  return interval;
}

double efficiency_ratio(std::uint64_t passed, std::uint64_t total) {
  // Counts up to 2^53 are exact in doubles, so their quotient is rounded once.
  // 166 bits hold any two 64-bit counts, and keep their quotient far enough
  // from a tie between doubles to round it once too.
  if (total <= kExactInDouble) return static_cast<double>(passed) / static_cast<double>(total);
  return static_cast<double>(Wide(passed) / Wide(total));
}

EfficiencyInterval efficiency_interval(std::uint64_t passed, std::uint64_t total, double level) {
  check_level(level);
  EfficiencyInterval result;
  if (total <= kDoubleIntervalTotal) {
    result.efficiency = efficiency_ratio(passed, total);
    const Interval interval = clopper_pearson(passed, total, level);
    result.error_low = result.efficiency - interval.lower;
    result.error_high = interval.upper - result.efficiency;
    return result;
  }
  // For half of 2^64 passed, one sigma is about 0.5 / 2^32 = 1.2e-10, while doubles near 0.5 lie
  // about 1.1e-16 apart: a difference of doubles would keep some six digits.
  const Wide efficiency = Wide(passed) / Wide(total);
  Wide lower, upper;
  wide_bounds(passed, total, level, lower, upper);
  // Rounded apart from the distances, which belong to the unrounded quotient above.
  result.efficiency = efficiency_ratio(passed, total);
  result.error_low = static_cast<double>(efficiency - lower);
  result.error_high = static_cast<double>(upper - efficiency);
  return result;
}

}  // namespace qel
