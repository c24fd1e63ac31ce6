#pragma once

namespace qel {

// An interval for a binomial probability: lower <= upper, both within [0, 1].
struct Interval {
  double lower = 0;
  double upper = 1;
};

}  // namespace qel
