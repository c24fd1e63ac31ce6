/*
 * Checks Vector3D: its components, products and difference, the angle between two vectors, the
 * rotations and the printed line. Most checks run over tables of cases, with a trace label that
 * names the failing row. Comparisons are exact unless a tolerance is given, which only the
 * rotations need.
 */
#include "Vector3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GeometryTestSupport.h"
#include "TExogamGeo.h"

namespace {

using geometry_testing::CapturedStreams;

// With the default tolerance of 0 the components must be equal, though -0 still passes as 0.
void ExpectComponents(Vector3D v, double x, double y, double z, double tolerance = 0) {
  EXPECT_NEAR(v.X(), x, tolerance);
  EXPECT_NEAR(v.Y(), y, tolerance);
  EXPECT_NEAR(v.Z(), z, tolerance);
}

TEST(Vector3D, DefaultIsZeroAndThreeValuesAreStoredInOrder) {
  Vector3D zero;
  ExpectComponents(zero, 0, 0, 0);
  // Needed besides the comparison above, which cannot tell -0 from 0.
  EXPECT_FALSE(std::signbit(zero.X()) || std::signbit(zero.Y()) || std::signbit(zero.Z()));
  EXPECT_EQ(zero.norm(), 0);
  ExpectComponents(Vector3D(1, -2, 3.5), 1, -2, 3.5);
}

TEST(Vector3D, NormDotProductAndDifference) {
  // 1 * 4 + 2 * 5 + 3 * 6 = 32, exact in doubles.
  EXPECT_EQ(Vector3D(1, 2, 3).scalarp(Vector3D(4, 5, 6)), 32);
  EXPECT_DOUBLE_EQ(Vector3D(1, 2, 3).norm(), std::sqrt(14.0));
  EXPECT_EQ(Vector3D(3, 4, 0).norm(), 5);
  // Nothing is scaled beforehand, so huge components overflow.
  EXPECT_EQ(Vector3D(1e200, 0, 0).norm(), std::numeric_limits<double>::infinity());

  Vector3D a(1, 2, 3);
  Vector3D b(0.5, 0.5, 0.5);
  ExpectComponents(a - b, 0.5, 1.5, 2.5);
  // The subtraction must leave both operands as they were.
  ExpectComponents(a, 1, 2, 3);
  ExpectComponents(b, 0.5, 0.5, 0.5);
}

struct AngleCase {
  Vector3D a;
  Vector3D b;
  double expected;  // radians; NaN when there is no angle
};

// A quotient just above 1 would make acos return NaN for two equal vectors, so it is clamped. The
// clamp must still let the NaN of 0 / 0 through, or a zero vector would seem to have an angle.
TEST(Vector3D, AngleIsClampedAgainstRoundingButNaNForZeroVectors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AngleCase cases[] = {
      {{1, 0, 0}, {0, 1, 0}, 1.5707963267948966},
      {{0, 0, 1}, {0, 0, -1}, 3.141592653589793},
      // The norms' product rounds below 3, pushing the plain quotient past +-1.
      {{1, 1, 1}, {1, 1, 1}, 0},
      {{1, 1, 1}, {-1, -1, -1}, 3.141592653589793},
      {{0, 0, 0}, {1, 2, 3}, nan},
      {{1, 2, 3}, {0, 0, 0}, nan},
      {{0, 0, 0}, {0, 0, 0}, nan},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.a.X() << ", " << c.a.Y() << ", " << c.a.Z() << ") against (" << c.b.X()
                 << ", " << c.b.Y() << ", " << c.b.Z() << ")");
    const double angle = c.a.angle(c.b);
    // NaN is not equal to itself, so EXPECT_EQ could not check these rows.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(angle)) << angle;
    } else {
      EXPECT_EQ(angle, c.expected);
    }
  }
}

enum class Turn { AboutX, AboutY, AboutXThenY };

struct RotationCase {
  Turn turn;
  double angle;  // radians; the second angle too for AboutXThenY
  Vector3D start;
  Vector3D expected;
};

// A quarter turn about Y takes +x to -z, and one about X takes +y to +z. For AboutXThenY, +y first
// goes to +z and then to +x; in the other order the Y turn would leave +y alone and the result
// would be +z.
TEST(Vector3D, RotationsAreRightHandedAndXComesBeforeY) {
  const double c = std::cos(PI / 2);  // tiny, not 0
  const double root2 = std::sqrt(2.0);
  const RotationCase cases[] = {
      {Turn::AboutY, PI / 2, {1, 0, 0}, {c, 0, -1}},
      {Turn::AboutY, -PI / 2, {1, 0, 0}, {c, 0, 1}},
      {Turn::AboutX, PI / 2, {0, 1, 0}, {0, c, 1}},
      {Turn::AboutXThenY, PI / 2, {0, 1, 0}, {1, c, c}},
      // Both new components come from the old values.
      {Turn::AboutY, PI / 4, {1, 0, 1}, {root2, 0, 0}},
      {Turn::AboutX, PI / 4, {0, 1, 1}, {0, 0, root2}},
      {Turn::AboutXThenY, 0, {1.5, -2, 3}, {1.5, -2, 3}},
  };
  for (auto rotation : cases) {
    SCOPED_TRACE(testing::Message()
                 << "turn " << static_cast<int>(rotation.turn) << " by " << rotation.angle);
    Vector3D v = rotation.start;
    switch (rotation.turn) {
      case Turn::AboutX:
        v.rotateAroundX(rotation.angle);
        break;
      case Turn::AboutY:
        v.rotateAroundY(rotation.angle);
        break;
      case Turn::AboutXThenY:
        v.rotateVector(rotation.angle, rotation.angle);
        break;
    }
    // The tolerance absorbs the rounding of sine and cosine; c itself is only about 6e-17.
    ExpectComponents(v, rotation.expected.X(), rotation.expected.Y(), rotation.expected.Z(), 1e-15);
  }
}

struct PrintCase {
  Vector3D v;
  const char* line;
};

// The default format keeps six significant digits, so 123456.7 prints as 123457 and 1.0 / 3 as
// 0.333333.
TEST(Vector3D, PrintWritesOneFlushedLineInDefaultFormat) {
  const PrintCase cases[] = {
      {{0, 0, -39}, "Vector coordinates: (0, 0, -39)\n"},
      {{0.5, -0.5, 1e-7}, "Vector coordinates: (0.5, -0.5, 1e-07)\n"},
      {{2e6, 123456.7, 1.0 / 3}, "Vector coordinates: (2e+06, 123457, 0.333333)\n"},
  };
  for (auto c : cases) {
    // Made anew for each case and before print(), so the text and the flush count belong to that
    // one call.
    CapturedStreams streams;
    c.v.print();
    EXPECT_EQ(streams.out(), c.line);
    EXPECT_EQ(streams.out_flushes(), 1);
  }
}

}  // namespace
