#pragma once

// Exact arithmetic on doubles for tests: a finite double as an integer count of
// 2^-1074 (Boost.Multiprecision's cpp_int), and whether a double is the one
// nearest to such an exact value, ties to even.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace testing_support {

using boost::multiprecision::cpp_int;

// A finite double as an exact integer count of 2^-1074, by frexp alone.
inline cpp_int exact_units(double x) {
  if (x == 0) return 0;
  int exponent;
  const double fraction = std::frexp(std::fabs(x), &exponent);  // in [0.5, 1)
  const auto mantissa = static_cast<long long>(std::ldexp(fraction, 53));
  cpp_int n = mantissa;
  const int shift = exponent - 53 + 1074;
  n = shift >= 0 ? cpp_int(n << shift) : cpp_int(n >> -shift);  // exact: x is a multiple
  return x < 0 ? cpp_int(-n) : n;
}

// Whether r is the double nearest to `exact` (in units of 2^-1074), ties to
// even; infinity when `exact` lies at or past the rounding limit of the
// largest double.
inline ::testing::AssertionResult rounds_to(const cpp_int& exact, double r) {
  const double inf = std::numeric_limits<double>::infinity();
  if (std::isinf(r)) {
    const double big = std::numeric_limits<double>::max();
    const cpp_int limit =
        exact_units(big) + (exact_units(big) - exact_units(std::nextafter(big, 0.0))) / 2;
    const cpp_int magnitude = exact < 0 ? cpp_int(-exact) : exact;
    if ((r > 0) == (exact > 0) && magnitude >= limit) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rounded to infinity";
  }
  const cpp_int distance = abs(exact - exact_units(r));
  for (const double neighbour : {std::nextafter(r, inf), std::nextafter(r, -inf)}) {
    if (std::isinf(neighbour)) continue;
    const cpp_int other = abs(exact - exact_units(neighbour));
    if (other < distance) return ::testing::AssertionFailure() << neighbour << " is nearer";
    std::uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    if (other == distance && (bits & 1u) != 0)
      return ::testing::AssertionFailure() << "a tie not rounded to even";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
