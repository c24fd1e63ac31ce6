/*
 * Checks that an exact sum of doubles loses nothing, whatever the order or grouping of its terms.
 * The tests turn each double into a big integer count of 2^-1074 and add those integers as the
 * reference. The sum's text is decoded to the same unit and must match exactly, while its value
 * must be that integer rounded once to a double. One table of hard value sets serves both the
 * shuffling test and the test that merges partial sums.
 */
#include "ExactSum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ExactDouble.h"

namespace {

using testing_support::cpp_int;
using testing_support::rounds_to;

// Every finite double is a whole multiple of 2^-1074, the smallest subnormal, so the count is
// exact.
cpp_int units(double x) {
  return testing_support::exact_units(x);
}

// The value of ExactSum::text() as an integer count of 2^-1074, read here digit
// by digit.
cpp_int units_of_text(const std::string& text) {
  // Zero is written without a 'p', which the steps below rely on finding.
  if (text == "0") return 0;
  const bool negative = text[0] == '-';
  const std::size_t p = text.find('p');
  cpp_int n = 0;
  for (std::size_t i = negative ? 1 : 0; i < p; ++i)
    n = n * 16 + std::stoi(std::string(1, text[i]), nullptr, 16);
  // The exponent is at least -1074, so the shift is never negative: "3p-1" gives 3 * 2^1073 units,
  // which is 1.5.
  const int shift = std::stoi(text.substr(p + 1)) + 1074;
  n <<= shift;
  return negative ? cpp_int(-n) : n;
}

struct Sums {
  const char* name;
  std::vector<double> values;
};

std::vector<Sums> cases() {
  // A fixed seed gives both tests that call this the same values.
  std::mt19937_64 random(20261220);
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  std::vector<Sums> out;
  // Weights of similar size: the window alone.
  Sums similar{"similar", {}};
  std::uniform_real_distribution<double> unit(0.5, 2.0);
  for (int i = 0; i < 3000; ++i) similar.values.push_back(unit(random));
  out.push_back(similar);
  // After 1, values 2^24 times larger: each fits the window, their sum overflows it.
  Sums spill{"window overflow", {1.0}};
  for (int i = 0; i < 5000; ++i) spill.values.push_back(std::ldexp(unit(random), 24));
  out.push_back(spill);
  // Every exponent, both signs, subnormals included.
  Sums spread{"every magnitude", {}};
  std::uniform_int_distribution<int> exponent(-1074, 1000);
  for (int i = 0; i < 3000; ++i) {
    // Near 2^-1074 ldexp may round, even to zero; the reference sum takes the rounded x too, so
    // the comparison stays exact.
    const double x = std::ldexp(unit(random), exponent(random));
    spread.values.push_back(i % 2 == 0 ? x : -x);
  }
  out.push_back(spread);
  // Large terms that cancel, leaving tiny ones.
  Sums cancel{"cancellation", {1e308, -1e308, 1e300, 3 * tiny, -1e300, 1.0, -1.0, tiny, 1e-310}};
  // Once shuffled, several equal signs can come in a row and carry the running sum far past the
  // largest double before it cancels.
  for (int i = 0; i < 50; ++i) cancel.values.insert(cancel.values.end(), {big, -big});
  out.push_back(cancel);
  out.push_back({"subnormals", {tiny, tiny, 5 * tiny, -2 * tiny, std::ldexp(1.0, -1030)}});
  // 1 + 2^-53 lies halfway between 1 and the next double: a tie, to even.
  out.push_back({"tie to even down", {1.0, std::ldexp(1.0, -53)}});
  // Here the lower neighbour, 1 + 2^-52, has an odd last bit, so the tie goes up to 1 + 2^-51.
  out.push_back({"tie to even up", {1.0 + std::ldexp(1.0, -52), std::ldexp(1.0, -53)}});
  out.push_back({"just past a tie", {1.0, std::ldexp(1.0, -53), std::ldexp(1.0, -1000)}});
  out.push_back({"overflow", {big, big, -1.0}});
  // A plain double sum would stick at infinity after the second term.
  out.push_back({"back from overflow", {big, big, -big}});
  out.push_back({"tenths", std::vector<double>(10, 0.1)});
  out.push_back({"zeros", {0.0, -0.0}});
  return out;
}

TEST(ExactSum, IsTheExactSumRoundedOnceInAnyOrder) {
  std::mt19937_64 random(7);
  // Taken by copy because the values are shuffled in place.
  for (auto c : cases()) {
    SCOPED_TRACE(c.name);
    cpp_int exact = 0;
    for (double x : c.values) exact += units(x);
    std::string first_text;
    for (int order = 0; order < 5; ++order) {
      std::shuffle(c.values.begin(), c.values.end(), random);
      qel::ExactSum sum;
      for (double x : c.values) sum.add(x);
      EXPECT_EQ(units_of_text(sum.text()), exact);
      EXPECT_TRUE(rounds_to(exact, sum.value())) << sum.value();
      if (order == 0) first_text = sum.text();
      // Equal sums must have one spelling, not merely equal values.
      EXPECT_EQ(sum.text(), first_text);
    }
  }
}

TEST(ExactSum, KnownSums) {
  // The ten add up to about 1.000000000000000055, far nearer 1 than the next double, whereas
  // adding in plain doubles ends at 0.9999999999999999.
  qel::ExactSum tenths;
  for (int i = 0; i < 10; ++i) tenths.add(0.1);
  EXPECT_EQ(tenths.value(), 1.0);  // the double 0.1 is 0.1000000000000000055...
  qel::ExactSum tie;
  tie.add(1.0);
  tie.add(std::ldexp(1.0, -53));
  EXPECT_EQ(tie.value(), 1.0);
  qel::ExactSum zero;
  zero.add(-0.0);
  EXPECT_TRUE(zero.is_zero());
  EXPECT_FALSE(std::signbit(zero.value()));
  EXPECT_EQ(zero.text(), "0");
  qel::ExactSum three;
  for (double x : {1.0, 0.5}) three.add(x);
  EXPECT_EQ(three.text(), "3p-1");
}

TEST(ExactSum, PartsAddedEqualOneSum) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    qel::ExactSum whole, a, b, c3;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      whole.add(c.values[i]);
      (i % 3 == 0 ? a : i % 3 == 1 ? b : c3).add(c.values[i]);
    }
    // Starting from the last part makes the merge order differ from the order of the values.
    qel::ExactSum merged = c3;
    merged += a;
    merged += b;
    EXPECT_TRUE(merged == whole);
    EXPECT_EQ(merged.text(), whole.text());
    EXPECT_EQ(merged.value(), whole.value());
    // Read back from its text, then added: the same again.
    const auto read = qel::ExactSum::from_text(a.text());
    ASSERT_TRUE(read.has_value());
    qel::ExactSum again = *read;
    again += b;
    again += c3;
    EXPECT_EQ(again.text(), whole.text());
  }
}

TEST(ExactSum, ReadsOnlyItsOwnText) {
  // Other spellings of a valid number are refused too: "2p0" has an even mantissa and must be
  // written "1p1".
  for (const char* bad : {"", "p", "1", "-0", "01p0", "2p0", "1p", "1p-1075", "1P0", "1p+1", "-p1",
                          "1.5p0", "xp0", "1p1e3", "3p-1 "})
    EXPECT_FALSE(qel::ExactSum::from_text(bad).has_value()) << bad;
  for (const char* good : {"0", "3p-1", "-1p0", "1p-1074", "fffffffffffffp971"})
    EXPECT_EQ(qel::ExactSum::from_text(good)->text(), good);
}

}  // namespace
