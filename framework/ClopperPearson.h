#pragma once

#include <cstdint>

namespace qel {

// The probability content of one standard deviation of a normal distribution,
// erf(1/sqrt(2)) = 68.27 %: the usual "1 sigma" interval of an efficiency.
constexpr double kOneSigma = 0.682689492137085897;

struct Interval {
  double lower = 0;
  double upper = 1;
};

// The Clopper-Pearson central interval for `passed` successes in `total` trials
// (passed <= total, total > 0), from the beta quantiles. The lower bound is 0
// when nothing passed and the upper bound 1 when everything passed.
Interval clopper_pearson(std::uint64_t passed, std::uint64_t total, double level = kOneSigma);

}  // namespace qel
