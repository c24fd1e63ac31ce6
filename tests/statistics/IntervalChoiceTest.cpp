/*
 * Tests the layer that turns a choice of method, level, prior and posterior shape into an
 * interval, and that writes such a choice as text and reads it back. Most tests build a choice
 * with choice_of for each entry of kMethods and pass it on with whole or effective counts. Invalid
 * levels, counts, priors and method texts must raise exogam::Error, while looking up an unknown
 * name or reading a foreign description gives an empty optional.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "BinomialInterval.h"
#include "ProgramError.h"

namespace {

using qel::IntervalChoice;
using qel::IntervalMethod;

// The order matters: the names joined in this order must equal method_names(). The loops below
// reach only the methods listed here, so a new method needs its entry at the matching place.
const IntervalMethod kMethods[] = {IntervalMethod::clopper_pearson,
                                   IntervalMethod::normal,
                                   IntervalMethod::wilson,
                                   IntervalMethod::agresti_coull,
                                   IntervalMethod::feldman_cousins,
                                   IntervalMethod::jeffreys,
                                   IntervalMethod::uniform,
                                   IntervalMethod::beta,
                                   IntervalMethod::mid_p};

// Only beta gets a prior here, since it is the method whose prior belongs to the choice; the
// others keep the default prior, and all keep the default shape.
IntervalChoice choice_of(IntervalMethod method, double level = qel::kOneSigma) {
  IntervalChoice choice;
  choice.method = method;
  choice.level = level;
  if (method == IntervalMethod::beta) choice.prior = {2, 3};
  return choice;
}

TEST(IntervalChoice, NamesReadBackToTheirMethod) {
  std::string names;
  for (const auto method : kMethods) {
    const std::string name = qel::method_name(method);
    EXPECT_EQ(qel::method_from_name(name), method) << name;
    names += (names.empty() ? "" : ", ") + name;
  }
  EXPECT_EQ(qel::method_names(), names);
  // Matching is exact: a capital, an underscore for the hyphen or a trailing space is enough to
  // find no method.
  for (const char* unknown : {"", "Wilson", "clopper_pearson", "bayes", "mid-p "})
    EXPECT_FALSE(qel::method_from_name(unknown).has_value()) << unknown;
}

TEST(IntervalChoice, TheDefaultGivesTheBitsOfTheClopperPearsonResults) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::uint64_t passed, total;
  } cases[] = {{0, 10}, {10, 10}, {3, 20}, {12345, 1000000}, {kMax / 3, kMax}};
  EXPECT_TRUE(qel::is_default(IntervalChoice{}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passed) + " of " + std::to_string(c.total));
    const auto chosen = qel::efficiency_interval(IntervalChoice{}, c.passed, c.total);
    const auto plain = qel::efficiency_interval(c.passed, c.total);
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal. It relies on the
    // result having no padding, whose bytes could differ between equal results.
    EXPECT_EQ(std::memcmp(&chosen, &plain, sizeof chosen), 0);
  }
}

TEST(IntervalChoice, DescriptionsNameWhatChangesTheIntervals) {
  IntervalChoice jeffreys = choice_of(IntervalMethod::jeffreys, 0.9);
  EXPECT_EQ(qel::describe(IntervalChoice{}), "clopper-pearson 0.6826894921370859");
  EXPECT_EQ(qel::describe(jeffreys), "jeffreys 0.9");
  // A prior set on a method with its own prior changes nothing.
  IntervalChoice same = jeffreys;
  // Equality ignores the prior unless the method is beta, so this copy still equals the original.
  same.prior = {7, 7};
  EXPECT_EQ(jeffreys, same);
  jeffreys.shape = qel::PosteriorInterval::shortest;
  EXPECT_EQ(qel::describe(jeffreys), "jeffreys-shortest 0.9");
  // The copy was taken before the shape changed, so the shape alone makes the two differ.
  EXPECT_NE(jeffreys, same);
  IntervalChoice beta = choice_of(IntervalMethod::beta, 0.95);
  beta.prior = {0.25, 3};
  EXPECT_EQ(qel::describe(beta), "beta:0.25:3 0.95");
  EXPECT_FALSE(qel::is_default(choice_of(IntervalMethod::clopper_pearson, 0.9)));
  // Reading back must restore an equal choice, which needs the level and the prior written with
  // enough digits to give the same doubles.
  for (const auto& choice : {IntervalChoice{}, jeffreys, beta, choice_of(IntervalMethod::mid_p)})
    EXPECT_EQ(qel::read_description(qel::describe(choice)), choice) << qel::describe(choice);
}

TEST(IntervalChoice, ReadsMethodTextsAndLevelsAndRefusesOthers) {
  IntervalChoice choice;
  // The text is the method, its two prior parameters after colons, then an optional shape suffix.
  // It carries no level, so the one in the choice stays.
  qel::read_method_text("beta:0.5:2-shortest", choice);
  EXPECT_EQ(choice.method, IntervalMethod::beta);
  EXPECT_EQ(choice.prior.alpha, 0.5);
  EXPECT_EQ(choice.prior.beta, 2);
  EXPECT_EQ(choice.shape, qel::PosteriorInterval::shortest);
  EXPECT_EQ(choice.level, qel::kOneSigma);  // left as it was
  // The choice is reused on purpose: nothing of the earlier prior or shortest shape may show in
  // the new description.
  qel::read_method_text("wilson", choice);
  EXPECT_EQ(qel::describe(choice), "wilson 0.6826894921370859");
  // beta needs exactly two positive numbers, and the suffix needs a Bayesian method's name before
  // it: wilson has no posterior to shorten.
  for (const char* bad : {"", "Wilson", "beta", "beta:2", "beta:0:1", "beta:2:x", "beta(2,3)",
                          "wilson-shortest", "-shortest", "jeffreys shortest"})
    EXPECT_THROW(qel::read_method_text(bad, choice), exogam::Error) << bad;
  EXPECT_EQ(qel::read_level("0.95"), 0.95);
  // The whole text must be one number strictly between 0 and 1. A plain strtod would skip the
  // leading space, stop at the x and accept nan.
  for (const char* bad : {"", "95%", "0", "1", "1.5", "-0.1", "nan", "0.9x", " 0.9"})
    EXPECT_THROW(qel::read_level(bad), exogam::Error) << bad;
  // Only the one spelling describe() writes reads back.
  for (const char* other : {"wilson 0.90", "wilson  0.9", "beta:2.0:3 0.9", "wilson", "x 0.9"})
    EXPECT_FALSE(qel::read_description(other).has_value()) << other;
}

TEST(IntervalChoice, EveryMethodRefusesLevelsOutsideTheUnitInterval) {
  for (const auto method : kMethods)
    for (const double level : {0.0, 1.0, -0.1, 1.5, std::nan(""), HUGE_VAL}) {
      SCOPED_TRACE(std::string(qel::method_name(method)) + " at " + std::to_string(level));
      // 3 of 10 is valid for every method, and whole, so that Feldman-Cousins does not refuse it
      // as fractional; only the level can cause the error.
      EXPECT_THROW(qel::effective_interval(choice_of(method, level), 3.0, 10.0), exogam::Error);
      EXPECT_THROW(qel::efficiency_interval(choice_of(method, level), 3, 10), exogam::Error);
    }
}

TEST(IntervalChoice, RefusesCountsAndChoicesThatMakeNoInterval) {
  for (const auto method : kMethods) {
    SCOPED_TRACE(qel::method_name(method));
    const auto choice = choice_of(method);
    EXPECT_THROW(qel::effective_interval(choice, 0.0, 0.0), exogam::Error);
    EXPECT_THROW(qel::effective_interval(choice, 4.0, 3.0), exogam::Error);
    EXPECT_THROW(qel::effective_interval(choice, -1.0, 3.0), exogam::Error);
    EXPECT_THROW(qel::effective_interval(choice, std::nan(""), 3.0), exogam::Error);
    // Unsigned counts cannot be negative or NaN, so only too many passed and an empty total are
    // left to refuse.
    EXPECT_THROW(qel::binomial_interval(choice, std::uint64_t{4}, std::uint64_t{3}), exogam::Error);
    EXPECT_THROW(qel::binomial_interval(choice, std::uint64_t{0}, std::uint64_t{0}), exogam::Error);
    IntervalChoice shortest = choice;
    shortest.shape = qel::PosteriorInterval::shortest;
    // A shortest interval is one of a posterior, so check_choice accepts that shape for Bayesian
    // methods only.
    if (!qel::is_bayesian(method))
      EXPECT_THROW(qel::check_choice(shortest), exogam::Error);
    else
      EXPECT_NO_THROW(qel::check_choice(shortest));
  }
  IntervalChoice beta = choice_of(IntervalMethod::beta);
  // An alpha of zero is refused by check_choice itself, before there are any counts.
  beta.prior = {0, 1};
  EXPECT_THROW(qel::check_choice(beta), exogam::Error);
}

TEST(IntervalChoice, EffectiveEntriesGoToEveryMethodButFeldmanCousins) {
  // Whole counts give the same interval either way, and counts between whole
  // ones an interval around their ratio.
  for (const auto method : kMethods) {
    SCOPED_TRACE(qel::method_name(method));
    const auto choice = choice_of(method, 0.9);
    const auto whole = qel::binomial_interval(choice, std::uint64_t{3}, std::uint64_t{20});
    const auto as_doubles = qel::effective_interval(choice, 3.0, 20.0);
    // Exact equality is meant: 3 and 20 are exact as doubles, so both entry points must reach the
    // same result.
    EXPECT_EQ(whole.lower, as_doubles.lower);
    EXPECT_EQ(whole.upper, as_doubles.upper);
    EXPECT_EQ(qel::takes_effective_counts(method), method != IntervalMethod::feldman_cousins);
    if (!qel::takes_effective_counts(method)) {
      EXPECT_THROW(qel::effective_interval(choice, 2.5, 7.25), exogam::Error);
      continue;
    }
    // The ratio is 2.5 / 7.25 = 0.345. Even the normal interval, about 0.345 +- 0.290 at level
    // 0.9, stays inside [0, 1].
    const auto effective = qel::effective_interval(choice, 2.5, 7.25);
    EXPECT_LT(effective.lower, effective.upper);
    EXPECT_GE(effective.lower, 0.0);
    EXPECT_LE(effective.upper, 1.0);
  }
}

TEST(IntervalChoice, CountsAbove32BitsKeepTheirDigitsOrAreRefused) {
  // n leaves a remainder of 2 when divided by 3, so k / n differs from 1/3 by less than 1e-12, and
  // the expected width below can use 1/3 itself.
  const std::uint64_t n = (std::uint64_t{1} << 40) + 1, k = n / 3;
  for (const auto method : kMethods) {
    SCOPED_TRACE(qel::method_name(method));
    const auto choice = choice_of(method, 0.95);
    // These two refuse totals of this size instead of returning a rough interval.
    if (method == IntervalMethod::mid_p || method == IntervalMethod::feldman_cousins) {
      EXPECT_THROW(qel::efficiency_interval(choice, k, n), exogam::Error);
      continue;
    }
    // All of them come to the normal interval's half width, z sqrt(p q / n).
    const auto e = qel::efficiency_interval(choice, k, n);
    // With z for 95 % and p q = 2/9 this is about 8.81e-7. The methods differ from it by a
    // relative amount of order 1 / sqrt(n), some 1e-6, well within the 1e-4 allowed.
    const double half = 1.959963984540054 * std::sqrt(1.0 / 3 * 2.0 / 3 / static_cast<double>(n));
    EXPECT_NEAR(e.error_low, half, 1e-4 * half);
    EXPECT_NEAR(e.error_high, half, 1e-4 * half);
  }
}

}  // namespace
