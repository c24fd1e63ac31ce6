/*
 * Computes an efficiency's confidence interval from beta quantiles, leaving equal probability
 * outside each end.
 */
#include "ClopperPearson.h"

#include <boost/math/distributions/beta.hpp>

namespace qel {

Interval clopper_pearson(std::uint64_t passed, std::uint64_t total, double level) {
  const double tail = (1 - level) / 2;
  const double k = static_cast<double>(passed);
  const double n = static_cast<double>(total);
  Interval interval;
  // With k = 0 the beta distribution has no valid first parameter, so Interval's default 0 stays.
  if (passed > 0) {
    interval.lower =
        boost::math::quantile(boost::math::beta_distribution<double>(k, n - k + 1), tail);
  }
  if (passed < total) {
    interval.upper =
        boost::math::quantile(boost::math::beta_distribution<double>(k + 1, n - k), 1 - tail);
  }
  return interval;
}

}  // namespace qel
