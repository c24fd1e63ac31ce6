#include "FeldmanCousins.h"

#include <boost/math/distributions/binomial.hpp>
#include <cmath>
#include <string>

#include "ClopperPearson.h"
#include "ProgramError.h"

namespace qel {

namespace {

// log P(x | p) - log P(x | x / n): the binomial coefficients cancel.
double log_ratio(double x, double n, double p) {
  double value = 0;
  if (x > 0) value += x * std::log1p((n * p - x) / x);
  if (x < n) value += (n - x) * std::log1p((x - n * p) / (n - x));
  return value;
}

// The p in (0, 1) where `holds` changes from false to true, `holds` false at 0
// and true at 1, to nearly a double's digits on the side of the nearer edge.
template <typename Predicate>
double boundary(Predicate holds) {
  double below = 0, above = 1;
  for (int step = 0; step < 2000; ++step) {
    const double middle = below + (above - below) / 2;
    if (middle <= below || middle >= above) break;
    if (above - below <= 1e-15 * std::min(above, 1 - below)) break;
    (holds(middle) ? above : below) = middle;
  }
  return below + (above - below) / 2;
}

}  // namespace

AcceptanceRegion feldman_cousins_region(std::uint64_t total, double p, double level) {
  if (p <= 0) return {0, 0};
  if (p >= 1) return {total, total};
  const double n = static_cast<double>(total);
  // The ratio is highest at n p: start from the better of the counts around it.
  auto start = static_cast<std::uint64_t>(std::floor(n * p));
  if (start < total && log_ratio(start + 1.0, n, p) > log_ratio(start, n, p)) ++start;
  AcceptanceRegion region{start, start};
  const boost::math::binomial_distribution<double> binomial(n, p);
  double sum = boost::math::pdf(binomial, static_cast<double>(start));
  double low_probability = sum, high_probability = sum;
  const double odds = p / (1 - p);
  while (sum < level && (region.low > 0 || region.high < total)) {
    const double below = static_cast<double>(region.low) - 1;
    const double above = static_cast<double>(region.high) + 1;
    const bool take_below = region.high == total ||
                            (region.low > 0 && log_ratio(below, n, p) >= log_ratio(above, n, p));
    // Each probability from its neighbour's: P(x - 1) = P(x) x / (n - x + 1) / odds.
    if (take_below) {
      low_probability *= (below + 1) / (n - below) / odds;
      sum += low_probability;
      --region.low;
    } else {
      high_probability *= (n - above + 1) / above * odds;
      sum += high_probability;
      ++region.high;
    }
  }
  return region;
}

Interval feldman_cousins_interval(double passed, double total, double level) {
  check_level(level);
  if (passed != std::floor(passed) || total != std::floor(total))
    throw exogam::Error("the Feldman-Cousins interval needs whole counts, not " +
                        std::to_string(passed) + " of " + std::to_string(total) +
                        " (effective entries of weighted bins); choose another interval");
  if (total > static_cast<double>(kDoubleIntervalTotal))
    throw exogam::Error("the Feldman-Cousins interval of " + std::to_string(total) +
                        " entries is not worked out above 2^32 entries; choose another interval");
  const auto k = static_cast<std::uint64_t>(passed);
  const auto n = static_cast<std::uint64_t>(total);
  Interval interval;
  if (k > 0)
    interval.lower =
        boundary([&](double p) { return feldman_cousins_region(n, p, level).high >= k; });
  if (k < n)
    interval.upper =
        boundary([&](double p) { return feldman_cousins_region(n, p, level).low > k; });
  return interval;
}

}  // namespace qel
