/*
 * Checks the steps that place a hit: turning a vector for its flange and crystal, finding the
 * outer position of its segment, and computing its depth. SetGammaInteractionPoint stores the hit
 * in the model, and setflange, setcrystal and getouterpos then work from that stored state, so a
 * hit is recorded before they are called except where a fresh object's values are under test. Many
 * tests run without a data file because the geometry does not need the depth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "GeometryTestSupport.h"
#include "TExogamGeo.h"

namespace {

using geometry_testing::CapturedStreams;
using geometry_testing::ModelWithStreams;

// The tolerance is absolute; 0 demands exact equality. A NaN component fails, so NaN results are
// checked separately.
void ExpectComponents(Vector3D v, Vector3D expected, double tolerance) {
  EXPECT_NEAR(v.X(), expected.X(), tolerance);
  EXPECT_NEAR(v.Y(), expected.Y(), tolerance);
  EXPECT_NEAR(v.Z(), expected.Z(), tolerance);
}

// Records a hit without a data file: the depth is NaN, which these tables ignore.
void record_hit(ModelWithStreams& m, short flange, short crystal, short segment) {
  m.model.SetGammaInteractionPoint(flange, crystal, segment, 1);
}

struct FlangeCase {
  short flange;
  Vector3D axis;  // where (0, 1, 0) ends up
};

TEST(DetectorModel, FlangesTurnTheDetectorAxisIntoTheirDirections) {
  // Half the square root of 2 is the sine and cosine of 45 degrees, the component of a unit vector
  // lying midway between two axes.
  const double q = std::sqrt(2.0) / 2;
  const FlangeCase cases[] = {
      {1, {0, q, q}},
      {2, {q, 0, -q}},
      {3, {-q, 0, -q}},
      {4, {0, q, -q}},
      {5, {0, -q, -q}},
      {6, {-1, 0, 0}},
      {7, {-q, -q, 0}},
      {8, {0, -1, 0}},
      {9, {q, -q, 0}},
      {10, {1, 0, 0}},
      {11, {q, q, 0}},
      {12, {0, 1, 0}},
      {13, {-q, q, 0}},
      {14, {0, -q, q}},
      {15, {q, 0, q}},
      {16, {-q, 0, q}},
      {17, {0, 0, -1}},
      {18, {0, 0, 1}},
      // No row: left as it is.
      {0, {0, 1, 0}},
      {19, {0, 1, 0}},
      {-1, {0, 1, 0}},
  };
  ModelWithStreams m(std::nullopt);
  for (auto c : cases) {
    SCOPED_TRACE(c.flange);
    // The same model is used for all rows; each recording replaces the flange that setflange
    // reads.
    record_hit(m, c.flange, 0, 1);
    // setflange changes the vector in place, so every row starts from a new one.
    Vector3D axis(0, 1, 0);
    m.model.setflange(&axis);
    ExpectComponents(axis, c.axis, 1e-15);
  }
}

TEST(DetectorModel, FlangesWithoutRowLeaveAnyVectorExactlyAsItIs) {
  ModelWithStreams m(std::nullopt);
  Vector3D v(1.25, -2, 3);
  m.model.setflange(&v);  // fresh object: flange -1
  ExpectComponents(v, {1.25, -2, 3}, 0);
  record_hit(m, 12, 0, 1);
  // The vector has already been through the call with flange -1, so a change made by either call
  // would show in the exact comparison. Flange 12 is the one whose direction is the detector axis
  // itself.
  m.model.setflange(&v);
  ExpectComponents(v, {1.25, -2, 3}, 0);
}

struct CrystalCase {
  short crystal;  // -1: a fresh object's value
  Vector3D start;
  Vector3D expected;
};

TEST(DetectorModel, CrystalsTurnByMinusTheirNumberOfQuarterTurnsAboutTheAxis) {
  // These are computed rather than written as 0 because the cosine of PI / 2 and the sine of PI
  // are not exactly 0 in floating point. EXPECT_DOUBLE_EQ allows only four units in the last
  // place, so a literal 0 would not match the small remainder.
  const double c = std::cos(PI / 2);
  const double s = std::sin(PI);
  const CrystalCase cases[] = {
      {0, {1.5, 2, -3}, {1.5, 2, -3}}, {1, {1, 0, 0}, {c, 0, 1}},
      {2, {1, 0, 0}, {-1, 0, s}},      {3, {1, 0, 0}, {std::cos(-3 * PI / 2), 0, -1}},
      {-1, {1, 0, 0}, {c, 0, -1}},
  };
  for (auto k : cases) {
    SCOPED_TRACE(k.crystal);
    ModelWithStreams m(std::nullopt);
    // A fresh object's crystal is -1, and leaving out the recording is how that value is reached.
    // It turns by plus one quarter, so (1, 0, 0) ends near (0, 0, -1), the same direction as for
    // crystal 3. Each row needs its own model for this.
    if (k.crystal != -1) record_hit(m, 12, k.crystal, 1);
    Vector3D v = k.start;
    m.model.setcrystal(&v);
    EXPECT_DOUBLE_EQ(v.X(), k.expected.X());
    EXPECT_DOUBLE_EQ(v.Y(), k.expected.Y());
    EXPECT_DOUBLE_EQ(v.Z(), k.expected.Z());
  }
}

struct OuterCase {
  short segment;
  double theta;  // radians
  double depth;  // mm
  double x;
  double z;
};

TEST(DetectorModel, OuterPositionFollowsSlopedRowsBelowThirtyMmAndConstantRowsFromThere) {
  // At a penetration of 10 mm these are -33.54 and -10.93. The sloped rows meet the constant ones
  // at 30 mm: -0.273 * 30 - 30.81 is -39, and -0.066 * 30 - 10.27 is -12.25.
  const double outer10 = -0.273 * 10 - 30.81;
  const double inner10 = -0.066 * 10 - 10.27;
  // The row is chosen by cos(theta) * depth, not by depth alone. Segment 1 takes the outer value
  // for x and z, segment 3 the inner value for both; segment 2 has the inner value in x only,
  // segment 4 in z only. In the last row cos(PI) * 10 is -10, which gives 0.66 - 10.27 = -9.61.
  const OuterCase cases[] = {
      {1, 0, 10, outer10, outer10},
      {2, 0, 10, inner10, outer10},
      {3, 0, 10, inner10, inner10},
      {4, 0, 10, outer10, inner10},
      {1, 0, 29.5, -0.273 * 29.5 - 30.81, -0.273 * 29.5 - 30.81},
      {1, 0, 30, -39, -39},
      {1, 0, 50, -39, -39},
      {2, 0, 50, -12.25, -39},
      {3, 0, 50, -12.25, -12.25},
      {4, 0, 50, -39, -12.25},
      // 40 cos 1 is about 21.6 mm, below 30: the sloped row.
      {1, 1, 40, (std::cos(1.0) * -0.273) * 40 - 30.81, (std::cos(1.0) * -0.273) * 40 - 30.81},
      // A negative cos(theta) makes the penetration negative: the sloped row.
      {3, PI, 10, -9.61, -9.61},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "segment " << c.segment << ", theta " << c.theta << ", depth " << c.depth);
    ModelWithStreams m(std::nullopt);
    record_hit(m, 12, 0, c.segment);
    ExpectComponents(m.model.getouterpos(c.theta, c.depth), {c.x, 0, c.z}, 1e-12);
  }
}

TEST(DetectorModel, OuterPositionIsNaNAcrossForNaNDepthOrUnknownSegment) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    short segment;
    double depth;
  } cases[] = {{1, nan}, {3, nan}, {0, 10}, {5, 10}, {-1, 10}};
  // Both a NaN depth and a segment outside 1 to 4 must show up as NaN in x and z instead of a
  // plausible position, while y stays 0. isnan is needed because NaN compares unequal even to
  // itself.
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "segment " << c.segment << ", depth " << c.depth);
    ModelWithStreams m(std::nullopt);
    record_hit(m, 12, 0, c.segment);
    Vector3D position = m.model.getouterpos(0.5, c.depth);
    EXPECT_TRUE(std::isnan(position.X()));
    EXPECT_EQ(position.Y(), 0);
    EXPECT_TRUE(std::isnan(position.Z()));
  }
}

TEST(DetectorModel, RecordingAHitPrintsOnlyTheDepthLineOfItsEnergy) {
  ModelWithStreams m(std::string("1 0.06\n2 0.05\n"));
  m.model.SetGammaInteractionPoint(12, 0, 1, 1);
  EXPECT_EQ(m.streams.out(), "Interaction Depth :31.3107\n");  // 1 / (0.005323 * 6)
  EXPECT_EQ(m.streams.err(), "");
}

}  // namespace

namespace {

TEST(DetectorModel, FractionalEnergyIsInterpolatedWhereAWholeOneWouldBeTruncated) {
  ModelWithStreams m(std::string("1 0.06\n2 0.05\n"));
  // Truncating 1.5 to 1 would use mu = 6 and give about 31.31 instead of 34.16. The float call
  // below can be compared exactly because 1.5 has the same value in float and double.
  m.model.SetGammaInteractionPoint(12, 0, 1, 1.5);
  EXPECT_EQ(m.model.hit_depth(), m.model.interaction_depth(1.5));
  EXPECT_NEAR(m.model.hit_depth(), 1 / (0.005323 * 5.5), 1e-12);
  m.model.SetGammaInteractionPoint(12, 0, 1, 1.5f);
  EXPECT_EQ(m.model.hit_depth(), m.model.interaction_depth(1.5));
  // An integer energy still goes through the whole-number operation.
  m.model.SetGammaInteractionPoint(12, 0, 1, 2);
  EXPECT_EQ(m.model.hit_depth(), m.model.interaction_depth(2));
}

TEST(DetectorModel, GivenTableIsUsedAsItIsWithoutReadingAnyFile) {
  // Puts a valid but different data file in place, so that reading it by mistake would be noticed:
  // its table gives mu = 5 at energy 2, whereas the given one gives 7 - 1.5 = 5.5.
  ModelWithStreams from_file(std::string("1 0.06\n2 0.05\n"));
  const std::map<double, double> table{{1, 7}, {3, 4}};
  // Capture starts before the model is built, so anything its constructor prints is seen. It comes
  // after from_file, whose construction is not under test here.
  CapturedStreams streams;
  TExogamGeo model({{12, 147.0}}, -39.0, table);  // the scratch folder's file is not read
  EXPECT_EQ(streams.out(), "");
  // The given coefficients are already in mm2/g and must not be multiplied by 100 as file values
  // are.
  EXPECT_EQ(model.cross_section_table(), table);
  model.SetGammaInteractionPoint(12, 0, 1, 2.0);
  EXPECT_NEAR(model.hit_depth(), 1 / (0.005323 * 5.5), 1e-12);
}

}  // namespace
