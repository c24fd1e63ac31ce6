#pragma once

#include "ConfidenceLevel.h"
#include "Interval.h"

namespace qel {

// Intervals from the normal approximation to the binomial, in closed form, for
// `passed` of `total` (0 <= passed <= total, total > 0). The counts need not be
// whole: they take effective entries as they are. z is the normal quantile of
// the level, two-sided (1 at kOneSigma). All three are symmetric in z, so
// central in the sense that each side leaves about (1 - level) / 2 outside.

// Wald's interval p +- z sqrt(p (1 - p) / n), p = passed / total, cut to [0, 1].
// 0 of n gives [0, 0] and n of n [1, 1]: no width at all.
Interval normal_interval(double passed, double total, double level = kOneSigma);

// Wilson's score interval: the p whose score |passed - n p| / sqrt(n p (1 - p))
// is at most z. 0 of n gives [0, z^2 / (n + z^2)], n of n [n / (n + z^2), 1].
Interval wilson_interval(double passed, double total, double level = kOneSigma);

// Agresti and Coull's interval: Wald's around p~ = (passed + z^2/2) / (n + z^2)
// with n~ = n + z^2 entries, cut to [0, 1]. 0 of n gives lower bound 0 (the
// cut), n of n upper bound 1.
Interval agresti_coull_interval(double passed, double total, double level = kOneSigma);

}  // namespace qel
