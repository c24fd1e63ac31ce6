#include "IntervalMethod.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "ProgramError.h"

namespace qel {

namespace {

const std::pair<IntervalMethod, const char*> kNames[] = {
    {IntervalMethod::clopper_pearson, "clopper-pearson"},
    {IntervalMethod::normal, "normal"},
    {IntervalMethod::wilson, "wilson"},
    {IntervalMethod::agresti_coull, "agresti-coull"},
    {IntervalMethod::feldman_cousins, "feldman-cousins"},
    {IntervalMethod::jeffreys, "jeffreys"},
    {IntervalMethod::uniform, "uniform"},
    {IntervalMethod::beta, "beta"},
    {IntervalMethod::mid_p, "mid-p"},
};

std::string number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

BetaPrior prior_of(const IntervalChoice& choice) {
  if (choice.method == IntervalMethod::jeffreys) return kJeffreysPrior;
  if (choice.method == IntervalMethod::uniform) return kUniformPrior;
  return choice.prior;
}

const char* method_name(IntervalMethod method) {
  for (const auto& [m, name] : kNames)
    if (m == method) return name;
  return "?";
}

std::optional<IntervalMethod> method_from_name(const std::string& name) {
  for (const auto& [m, text] : kNames)
    if (name == text) return m;
  return std::nullopt;
}

std::string method_names() {
  std::string names;
  for (const auto& [m, text] : kNames) {
    if (!names.empty()) names += ", ";
    names += text;
  }
  return names;
}

bool is_bayesian(IntervalMethod method) {
  return method == IntervalMethod::jeffreys || method == IntervalMethod::uniform ||
         method == IntervalMethod::beta;
}

bool takes_effective_counts(IntervalMethod method) {
  return method != IntervalMethod::feldman_cousins;
}

bool IntervalChoice::operator==(const IntervalChoice& other) const {
  return describe(*this) == describe(other);
}

bool is_default(const IntervalChoice& choice) {
  return choice == IntervalChoice{};
}

std::string describe(const IntervalChoice& choice) {
  std::string text = method_name(choice.method);
  if (choice.method == IntervalMethod::beta)
    text += "(" + number(choice.prior.alpha) + "," + number(choice.prior.beta) + ")";
  if (is_bayesian(choice.method) && choice.shape == PosteriorInterval::shortest)
    text += " shortest";
  return text + " " + number(choice.level);
}

void check_choice(const IntervalChoice& choice) {
  check_level(choice.level);
  if (choice.method == IntervalMethod::beta) {
    const BetaPrior prior = prior_of(choice);
    if (!(prior.alpha > 0 && prior.beta > 0 && std::isfinite(prior.alpha) &&
          std::isfinite(prior.beta)))
      throw exogam::Error("the beta prior's alpha and beta must be positive numbers, not " +
                          number(prior.alpha) + " and " + number(prior.beta));
  }
  if (choice.shape == PosteriorInterval::shortest && !is_bayesian(choice.method))
    throw exogam::Error(std::string("only the Bayesian intervals (jeffreys, uniform, beta) can "
                                    "be the shortest; ") +
                        method_name(choice.method) + " is not one");
}

}  // namespace qel
