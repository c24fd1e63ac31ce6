#include "MidPInterval.h"

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/tools/roots.hpp>
#include <cstdint>

namespace qel {

namespace {

// P(X >= k) for X binomial(n, p), as the incomplete beta function I_p(k, n - k + 1).
double at_least(double k, double n, double p) {
  if (k <= 0) return 1;
  if (k > n) return 0;
  return boost::math::ibeta(k, n - k + 1, p);
}

// The p in (0, 1) where P(X > k) + P(X = k) / 2, which grows with p, equals `target`.
double solve(double k, double n, double target) {
  const auto mid = [&](double p) {
    return (at_least(k, n, p) + at_least(k + 1, n, p)) / 2 - target;
  };
  std::uintmax_t iterations = 200;
  const auto root = boost::math::tools::toms748_solve(
      mid, 0.0, 1.0, mid(0.0), mid(1.0), boost::math::tools::eps_tolerance<double>(52), iterations);
  return (root.first + root.second) / 2;
}

}  // namespace

Interval mid_p_interval(double passed, double total, double level) {
  check_level(level);
  const double tail = (1 - level) / 2;
  Interval interval;
  if (passed > 0) interval.lower = solve(passed, total, tail);
  if (passed < total) interval.upper = solve(passed, total, 1 - tail);
  return interval;
}

}  // namespace qel
