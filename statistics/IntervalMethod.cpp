/*
 * Converts interval choices to and from text and decides whether a choice can be used. The text
 * from describe is the canonical form: equality and is_default compare it, and read_description
 * accepts a text only if describe gives it back. Reading goes through read_method_text, which
 * parses into a copy and runs check_choice before storing it. A change to the text format
 * therefore also changes which choices count as equal and which recorded texts can be read.
 */
#include "IntervalMethod.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>
#include <utility>

#include "ProgramError.h"

namespace qel {

namespace {

// Serves both directions of lookup and the list in messages, in this order. A method without a row
// is written as "?" and cannot be read.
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

// Without a precision, to_chars writes the shortest text that reads back to the same double,
// whatever the locale. Equality of choices rests on this: different levels get different texts.
std::string number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

}  // namespace

// The prior field is ignored for Jeffreys and uniform; any other method gets it back as stored.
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

// Fields the method does not use do not count: two Jeffreys choices at one level are equal
// whatever their prior fields hold.
bool IntervalChoice::operator==(const IntervalChoice& other) const {
  return describe(*this) == describe(other);
}

bool is_default(const IntervalChoice& choice) {
  return choice == IntervalChoice{};
}

// The shape is written only for Bayesian methods. A beta choice with prior 2 and 3 and the
// shortest shape gives "beta:2:3-shortest".
std::string method_text(const IntervalChoice& choice) {
  std::string text = method_name(choice.method);
  if (choice.method == IntervalMethod::beta)
    text += ":" + number(choice.prior.alpha) + ":" + number(choice.prior.beta);
  if (is_bayesian(choice.method) && choice.shape == PosteriorInterval::shortest)
    text += "-shortest";
  return text;
}

std::string describe(const IntervalChoice& choice) {
  return method_text(choice) + " " + number(choice.level);
}

namespace {

std::optional<double> whole_text_number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The number must fill the whole text, so "0.9x" and " 0.9" are refused. from_chars does accept
  // "inf" and "nan"; check_level and check_choice turn those away.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

void read_method_text(const std::string& text, IntervalChoice& choice) {
  std::string rest = text;
  const std::string suffix = "-shortest";
  // The strict comparison leaves a bare "-shortest" uncut, to be refused below as an unknown name.
  const bool shortest = rest.size() > suffix.size() &&
                        rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0;
  if (shortest) rest.resize(rest.size() - suffix.size());
  // Parsing into a copy leaves the caller's choice untouched if anything below throws, and carries
  // its level over.
  IntervalChoice read = choice;
  // Shape and prior are reset, so nothing from an earlier method text survives in the result.
  read.shape = shortest ? PosteriorInterval::shortest : PosteriorInterval::central;
  read.prior = kUniformPrior;
  if (rest.compare(0, 5, "beta:") == 0) {
    const std::string inside = rest.substr(5);
    const auto colon = inside.find(':');
    // "2:3" splits into 2 and 3. Without a colon, substr takes everything and beta stays empty;
    // "2:3:4" fails because "3:4" is not a whole number text.
    const auto alpha = whole_text_number(inside.substr(0, colon));
    const auto beta =
        colon == std::string::npos ? std::nullopt : whole_text_number(inside.substr(colon + 1));
    if (!alpha || !beta)
      throw exogam::Error("interval '" + text +
                          "': a beta prior is written beta:ALPHA:BETA, as beta:2:3, with two "
                          "positive numbers");
    read.method = IntervalMethod::beta;
    read.prior = {*alpha, *beta};
  } else if (const auto method = method_from_name(rest); method && rest != "beta") {
    // A bare "beta" is kept out by the condition above, or it would silently mean the uniform
    // prior set earlier.
    read.method = *method;
  } else {
    throw exogam::Error("unknown interval '" + text + "'; the intervals are " + method_names() +
                        " (beta as beta:ALPHA:BETA), and jeffreys, uniform and beta:ALPHA:BETA "
                        "also with -shortest");
  }
  if (shortest && !is_bayesian(read.method))
    throw exogam::Error("interval '" + text +
                        "': only jeffreys, uniform and beta:ALPHA:BETA have a shortest form");
  // Refuses what parses but cannot be used, such as beta:0:3. It also checks the level already in
  // the choice, so that must be valid beforehand.
  check_choice(read);
  choice = read;
}

double read_level(const std::string& text) {
  const auto value = whole_text_number(text);
  if (!value)
    throw exogam::Error("level '" + text +
                        "' is not a number; give the probability the "
                        "interval holds, as 0.6827 or 0.95");
  check_level(*value);
  return *value;
}

std::optional<IntervalChoice> read_description(const std::string& text) {
  // The first blank separates the parts, as method texts contain none.
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  IntervalChoice choice;
  try {
    read_method_text(text.substr(0, blank), choice);
    choice.level = read_level(text.substr(blank + 1));
  } catch (const exogam::Error&) {
    return std::nullopt;
  }
  // Reading is more lenient than writing: "jeffreys 0.950" parses, but describe gives "jeffreys
  // 0.95", so it is refused.
  if (describe(choice) != text) return std::nullopt;
  return choice;
}

void check_choice(const IntervalChoice& choice) {
  check_level(choice.level);
  if (choice.method == IntervalMethod::beta) {
    const BetaPrior prior = prior_of(choice);
    // Only beta needs this test, since the other two Bayesian priors are constants. The negated
    // form also refuses NaN.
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
