/*
 * Works out intervals for a pass probability from its posterior, a beta distribution with the
 * passed and failed counts added to the prior's alpha and beta. Both entry points check level and
 * prior, then take either equal tails from central() or the narrowest range from shortest(). Whole
 * counts too large for double arithmetic go through central() again with a 50-digit type.
 */
#include "BayesianInterval.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/tools/minima.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <stdexcept>
#include <string>

#include "ClopperPearson.h"
#include "ProgramError.h"

namespace qel {

namespace {

using Wide = boost::multiprecision::cpp_bin_float_50;

// The negated comparisons also reject NaN, which `alpha <= 0` would let through.
void check_prior(BetaPrior prior) {
  if (!(prior.alpha > 0) || !(prior.beta > 0) || !std::isfinite(prior.alpha) ||
      !std::isfinite(prior.beta))
    throw exogam::Error("a beta prior needs positive alpha and beta, not " +
                        std::to_string(prior.alpha) + " and " + std::to_string(prior.beta));
}

template <typename Real, typename Count>
Interval central(Count passed, Count total, BetaPrior prior, double level) {
  // Converted to Real before subtracting, so the wide type does not start from a tail already
  // rounded to a double.
  const Real tail = (1 - Real(level)) / 2;
  const boost::math::beta_distribution<Real> posterior(Real(passed) + prior.alpha,
                                                       Real(total) - Real(passed) + prior.beta);
  Interval interval;
  if (passed > 0) interval.lower = static_cast<double>(boost::math::quantile(posterior, tail));
  if (passed < total)
    interval.upper = static_cast<double>(boost::math::quantile(posterior, 1 - tail));
  return interval;
}

// The shortest interval holding `level`: its lower end leaves t of the
// posterior below it, and the width Q(t + level) - Q(t) is least over t.
Interval shortest(double passed, double total, BetaPrior prior, double level) {
  const double a = passed + prior.alpha, b = total - passed + prior.beta;
  const boost::math::beta_distribution<double> posterior(a, b);
  // A density that falls (rises) all the way is highest at 0 (at 1).
  if (a <= 1 && b > 1) return {0, boost::math::quantile(posterior, level)};
  // Mirror of the case above: a density that rises all the way puts the whole excluded part at the
  // low end.
  if (b <= 1 && a > 1) return {boost::math::quantile(posterior, 1 - level), 1};
  // For example, 0 of 0 with a prior of 0.5 and 0.5 gives a = b = 0.5.
  if (a <= 1 && b <= 1)
    throw exogam::Error("the posterior Beta(" + std::to_string(a) + ", " + std::to_string(b) +
                        ") is highest at both ends: it has no one shortest interval");
  const auto width = [&](double t) {
    return boost::math::quantile(posterior, t + level) - boost::math::quantile(posterior, t);
  };
  // Here a and b are both above 1, so the density has a single peak and the width a single
  // minimum. t stops at 1 - level to keep t + level within 1. `first` is the t found, not the
  // width there.
  const double t = boost::math::tools::brent_find_minima(width, 0.0, 1 - level, 50).first;
  return {boost::math::quantile(posterior, t), boost::math::quantile(posterior, t + level)};
}

}  // namespace

Interval bayesian_interval(double passed, double total, BetaPrior prior, double level,
                           PosteriorInterval shape) {
  check_level(level);
  check_prior(prior);
  if (shape == PosteriorInterval::shortest) return shortest(passed, total, prior, level);
  return central<double>(passed, total, prior, level);
}

Interval bayesian_interval_of_counts(std::uint64_t passed, std::uint64_t total, BetaPrior prior,
                                     double level, PosteriorInterval shape) {
  check_level(level);
  check_prior(prior);
  if (total <= kDoubleIntervalTotal) {
    if (shape == PosteriorInterval::shortest)
      return shortest(static_cast<double>(passed), static_cast<double>(total), prior, level);
    return central<double>(passed, total, prior, level);
  }
  // shortest() works in double only, so large counts are refused rather than passed to it.
  if (shape == PosteriorInterval::shortest)
    throw exogam::Error("the shortest posterior interval of " + std::to_string(total) +
                        " entries is not worked out above 2^32 entries; use the central one");
  try {
    // The counts go in as integers and are converted to Wide inside central(), which holds any
    // 64-bit count exactly. Boost reports a quantile that does not converge with an exception
    // derived from std::runtime_error, which becomes the program's own error below.
    return central<Wide>(passed, total, prior, level);
  } catch (const std::runtime_error&) {
    throw exogam::Error("cannot work out the posterior interval of " + std::to_string(passed) +
                        " passed of " + std::to_string(total) +
                        " entries to a double's digits: counts this large and this uneven are "
                        "beyond the beta quantiles");
  }
}

}  // namespace qel
