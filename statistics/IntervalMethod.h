#pragma once

#include <optional>
#include <string>

#include "BayesianInterval.h"
#include "ConfidenceLevel.h"

namespace qel {

// The ways of putting an interval on an efficiency, as ROOT's TEfficiency
// offers them.
enum class IntervalMethod {
  clopper_pearson,  // exact: the binomial tails (the default)
  normal,           // Wald's normal approximation
  wilson,           // Wilson's score interval
  agresti_coull,    // Agresti and Coull's adjusted Wald interval
  feldman_cousins,  // Feldman and Cousins' likelihood-ratio ordering
  jeffreys,         // posterior of Jeffreys' prior Beta(1/2, 1/2)
  uniform,          // posterior of the uniform prior Beta(1, 1)
  beta,             // posterior of a Beta(alpha, beta) prior
  mid_p,            // Lancaster's mid-P
};

// Its name on command lines, in definitions and in results: "clopper-pearson",
// "normal", "wilson", "agresti-coull", "feldman-cousins", "jeffreys",
// "uniform", "beta", "mid-p".
const char* method_name(IntervalMethod method);
std::optional<IntervalMethod> method_from_name(const std::string& name);
// The names above, separated by ", ", for messages and --help.
std::string method_names();

// Whether the method is Bayesian (takes a prior and may be central or shortest).
bool is_bayesian(IntervalMethod method);
// Whether it takes counts that are not whole (effective entries of weighted
// bins): every method but Feldman-Cousins, whose ordering is over whole counts.
bool takes_effective_counts(IntervalMethod method);

// One choice of interval: the method, its level and, for the Bayesian ones,
// the prior (set from the method for Jeffreys' and the uniform one) and
// whether the interval is central or shortest.
struct IntervalChoice {
  IntervalMethod method = IntervalMethod::clopper_pearson;
  double level = kOneSigma;
  BetaPrior prior = kUniformPrior;
  PosteriorInterval shape = PosteriorInterval::central;

  bool operator==(const IntervalChoice& other) const;
  bool operator!=(const IntervalChoice& other) const { return !(*this == other); }
};

// The prior a Bayesian choice stands for: Jeffreys', the uniform one, or the
// one given for "beta".
BetaPrior prior_of(const IntervalChoice& choice);

// Whether the choice is the default one: 68.27 % Clopper-Pearson.
bool is_default(const IntervalChoice& choice);

// The method of a choice as text: its name, "beta:A:B" for a Beta prior,
// followed by "-shortest" for a shortest posterior interval
// ("jeffreys-shortest", "beta:2:3-shortest").
std::string method_text(const IntervalChoice& choice);
// The choice as text, to record and compare: its method text and its level
// (the shortest text that reads back to it): "clopper-pearson
// 0.6826894921370859", "beta:2:3 0.9", "jeffreys-shortest 0.95". Choices
// that give the same intervals give the same text.
std::string describe(const IntervalChoice& choice);

// Reads a method text (as method_text writes it) into `choice`, leaving its
// level as it is. Throws Error with what is wrong and the names known.
void read_method_text(const std::string& text, IntervalChoice& choice);
// Reads a level: a number strictly between 0 and 1 ("0.9", "0.6827"). Throws
// Error otherwise.
double read_level(const std::string& text);
// Reads what describe() wrote; nothing for any other text (another spelling
// of the same choice included, so that a recorded choice is never ambiguous).
std::optional<IntervalChoice> read_description(const std::string& text);

// Throws Error unless the choice can be used: a level between 0 and 1, a
// positive finite prior for "beta", and shortest only for the Bayesian methods.
void check_choice(const IntervalChoice& choice);

}  // namespace qel
