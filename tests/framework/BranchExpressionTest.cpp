#include "BranchExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Columns a and b holding every pair of these values, NaN, infinities, both
// zeros and the smallest subnormal among them.
struct Pairs {
  std::vector<double> a, b;
  std::map<std::string, double*> columns;
  Pairs() {
    const std::vector<double> values{-kInf, -1e308, -3, -0.0, 0,    5e-324, 0.5,
                                     1,     2.5,    3,  100,  1e-3, kInf,   kNaN};
    for (double x : values)
      for (double y : values) {
        a.push_back(x);
        b.push_back(y);
      }
    columns = {{"a", a.data()}, {"b", b.data()}};
  }
  int size() const { return static_cast<int>(a.size()); }
  std::vector<double> evaluate(const std::string& text, bool* comparison = nullptr) {
    qel::BulkExpression expression(text, columns);
    if (comparison != nullptr) *comparison = expression.IsComparison();
    std::vector<double> results(a.size(), -1);
    expression.Evaluate(results.data(), size());
    return results;
  }
};

// A comparison of branches and numbers is evaluated without muparser; it must
// give what muparser gives for the same comparison inside a larger
// expression, which muparser evaluates itself.
TEST(BulkExpression, ComparisonsGiveMuparsersValues) {
  for (const std::string text :
       {"a < 3", "a<=3", "a > -3", "3 >= a", "a == b", "a != b", "(a != 0)", "(( b < 1e-3 ))",
        "a == 2.5", "a != .5", "a > 1E2", "b <= 5.", "-1e308 < b", "a >= -0", "0.5 == 0.5"}) {
    SCOPED_TRACE(text);
    Pairs pairs;
    bool comparison = false;
    const auto native = pairs.evaluate(text, &comparison);
    EXPECT_TRUE(comparison);
    const auto muparser = pairs.evaluate("(" + text + ") + 0");
    for (std::size_t i = 0; i < native.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&native[i], &muparser[i], sizeof(double)))
          << "a = " << pairs.a[i] << ", b = " << pairs.b[i] << ": " << native[i] << " against "
          << muparser[i];
  }
}

// Anything more is left to muparser.
TEST(BulkExpression, OnlyASingleComparisonOfTwoOperandsIsTakenApart) {
  for (const std::string text : {"a < b < 3", "-a < 3", "a + 1 < 3", "(a) < 3", "a < 3 && b > 1",
                                 "!a", "a * 1", "(a < 3) + 0", "a < 3 ? 1 : 0", "1.2.3 < a"}) {
    SCOPED_TRACE(text);
    Pairs pairs;
    bool comparison = true;
    try {
      pairs.evaluate(text, &comparison);
    } catch (const qel::ExpressionError&) {
      continue;  // not an expression at all ("1.2.3")
    }
    EXPECT_FALSE(comparison);
  }
}

}  // namespace
