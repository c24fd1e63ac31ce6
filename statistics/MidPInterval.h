#pragma once

#include "ConfidenceLevel.h"
#include "Interval.h"

namespace qel {

// Lancaster's mid-P interval: Clopper-Pearson's with half the probability of
// the count seen counted in each tail. Its lower bound p solves
// P(X > k) + P(X = k) / 2 = (1 - level) / 2, its upper bound
// P(X < k) + P(X = k) / 2 = (1 - level) / 2, for X binomial(total, p) and k =
// passed. Central. 0 of n: [0, 1 - (1 - level)^(1/n)]; n of n: [(1 - level)^(1/n), 1].
// The tails are taken as incomplete beta functions, which take counts that are
// not whole (effective entries of weighted bins) as they are.
Interval mid_p_interval(double passed, double total, double level = kOneSigma);

}  // namespace qel
