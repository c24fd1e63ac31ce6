#pragma once

#include <cstdint>

#include "ConfidenceLevel.h"
#include "Interval.h"

namespace qel {

// A Beta(alpha, beta) prior for the efficiency: Jeffreys' is Beta(1/2, 1/2),
// the uniform one Beta(1, 1).
struct BetaPrior {
  double alpha = 1;
  double beta = 1;
};
constexpr BetaPrior kJeffreysPrior{0.5, 0.5};
constexpr BetaPrior kUniformPrior{1, 1};

// Which interval of the posterior: the central one leaves (1 - level) / 2 of
// it on each side; the shortest holds `level` of it in the least width (its
// ends have equal posterior density).
enum class PosteriorInterval { central, shortest };

// The interval of the posterior Beta(passed + alpha, total - passed + beta)
// after `passed` of `total` entries (0 <= passed <= total, total > 0; the
// counts need not be whole, so effective entries of weighted bins fit as they
// are; alpha and beta positive). Central: 0 of n has lower bound 0 and n of n
// upper bound 1, as Clopper-Pearson's, so that the interval holds passed /
// total (the other bound stays the central quantile); otherwise the posterior
// quantiles (1 - level) / 2 and (1 + level) / 2. Shortest: where the posterior
// density is highest, which for 0 of n with alpha <= 1 is [0, its level quantile].
Interval bayesian_interval(double passed, double total, BetaPrior prior, double level = kOneSigma,
                           PosteriorInterval shape = PosteriorInterval::central);

// The same for whole counts of up to 2^64: above kBayesianDoubleTotal the
// central quantiles are worked out in 50 decimal digits (as Clopper-Pearson's
// are); the shortest interval is refused there.
Interval bayesian_interval_of_counts(std::uint64_t passed, std::uint64_t total, BetaPrior prior,
                                     double level = kOneSigma,
                                     PosteriorInterval shape = PosteriorInterval::central);

}  // namespace qel
