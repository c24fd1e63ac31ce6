/*
 * Checks the Newton-Raphson solver of the geometry model: the vector it finds, the lines it
 * traces, its failure messages and how the solution turns with the detector. A model is built from
 * a coefficient table and a map of flange distances, SetGammaInteractionPoint then fixes the hit,
 * and newton_raphson solves for it from a start angle and a source point. Setting the hit prints
 * too, so tests that look at output clear the captured streams between that call and the solve. A
 * failed solve returns the zero vector, and the text on the error stream tells which failure it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "TExogamGeo.h"

namespace {

using geometry_testing::ModelWithStreams;
using geometry_testing::split_lines;

// A data file whose every energy gives a depth of `depth_mm`.
std::string FlatTable(double depth_mm) {
  // For 10 mm this is 1 / 0.05323 / 100, about 0.18786.
  const double coefficient = 1 / (0.005323 * depth_mm) / 100;  // cm2/g
  std::ostringstream text;
  // Both energies get the same coefficient, so the depth cannot depend on the energy; 17
  // significant digits let the double be read back exactly.
  text << std::setprecision(17) << "1 " << coefficient << "\n2 " << coefficient << "\n";
  return text.str();
}

// The worked example: flange 12 at 147 mm, crystal 0, segment 1, depth 10 mm.
struct WorkedExample : ::testing::Test {
  ModelWithStreams m{FlatTable(10), {{12, 147.0}}};
  Vector3D source{0, 0, -39};

  void SetUp() override {
    m.model.SetGammaInteractionPoint(12, 0, 1, 1);
    m.streams.clear();
  }
};

// A tolerance of 0 demands equal components, which is how the failure tests check for the zero
// vector.
void ExpectNear(Vector3D v, Vector3D expected, double tolerance) {
  EXPECT_NEAR(v.X(), expected.X(), tolerance);
  EXPECT_NEAR(v.Y(), expected.Y(), tolerance);
  EXPECT_NEAR(v.Z(), expected.Z(), tolerance);
}

// The trace is part of the contract: 42 lines are 7 iterations of 6 lines, so a change in either
// the convergence or the printing shows up in the count.
TEST_F(WorkedExample, ConvergesInSevenIterationsOfSixTraceLines) {
  Vector3D result = m.model.newton_raphson(1.5, source, 1e-6, 100);
  // Within half a unit of the last figure given: (-33.5, 157, 5.52).
  EXPECT_NEAR(result.X(), -33.5, 0.05);
  EXPECT_NEAR(result.Y(), 157, 0.5);
  EXPECT_NEAR(result.Z(), 5.52, 0.005);
  EXPECT_NEAR(result.norm(), 160, 0.5);
  EXPECT_NEAR(result.angle(Vector3D(0, 1, 0)), 0.21, 0.005);
  EXPECT_EQ(m.streams.err(), "");

  const std::vector<std::string> lines = split_lines(m.streams.out());
  ASSERT_EQ(lines.size(), 42u);
  // One flush for each line, so the trace is already out if the program stops in the middle of a
  // solve.
  EXPECT_EQ(m.streams.out_flushes(), 42);
  EXPECT_EQ(lines[0], "Vector coordinates: (-31.0031, 147.707, 7.99689)");
  EXPECT_EQ(lines[1], "-137.016");
  // Steps through the blocks of six: the lines at offsets 0, 2 and 4 show the same vector, and
  // offset 5 repeats the number at offset 1. The trace label counts iterations from 1.
  for (size_t first = 0; first < lines.size(); first += 6) {
    SCOPED_TRACE(first / 6 + 1);
    EXPECT_EQ(lines[first].rfind("Vector coordinates: (", 0), 0u);
    EXPECT_EQ(lines[first + 2], lines[first]);
    EXPECT_EQ(lines[first + 4], lines[first]);
    EXPECT_EQ(lines[first + 5], lines[first + 1]);
  }
}

// The streams are cleared between the two solves, otherwise the second count would be 84 instead
// of 42.
TEST_F(WorkedExample, OppositeStartAngleGivesTheSameVector) {
  Vector3D from_plus = m.model.newton_raphson(1.5, source, 1e-6, 100);
  m.streams.clear();
  Vector3D from_minus = m.model.newton_raphson(-1.5, source, 1e-6, 100);
  EXPECT_EQ(split_lines(m.streams.out()).size(), 42u);
  ExpectNear(from_minus, from_plus, 1e-4);
}

// A tolerance of 10 is already met in the first iteration, so the result is the vector that the
// worked example prints on its first trace line. That line has six significant digits, hence the
// 1e-3.
TEST_F(WorkedExample, LargeToleranceReturnsTheFirstHitPointAfterOneIteration) {
  Vector3D result = m.model.newton_raphson(1.5, source, 10, 100);
  EXPECT_EQ(split_lines(m.streams.out()).size(), 6u);
  ExpectNear(result, {-31.0031, 147.707, 7.99689}, 1e-3);
}

// trace_lines is 6 times the iterations actually run, so it is 0 for a limit of zero or below.
struct FailureCase {
  double tolerance;
  int max_iterations;
  size_t trace_lines;
  const char* message;
};

// A limit of 0 or -3 runs no iteration, and the message still quotes the limit as given. A
// tolerance of 0 is not met within 10 iterations, and a NaN tolerance compares false with
// everything, so both run up to their limit: 10 * 6 = 60 and 2 * 6 = 12 lines.
TEST_F(WorkedExample, FailureReportsTheIterationLimitOnStandardErrorAndReturnsZero) {
  const FailureCase cases[] = {
      {1e-6, 0, 0, "Newton-Raphson n'a pas convergé après 0 itérations.\n"},
      {1e-6, -3, 0, "Newton-Raphson n'a pas convergé après -3 itérations.\n"},
      {1e-6, 3, 18, "Newton-Raphson n'a pas convergé après 3 itérations.\n"},
      {0, 10, 60, "Newton-Raphson n'a pas convergé après 10 itérations.\n"},
      {std::numeric_limits<double>::quiet_NaN(), 2, 12,
       "Newton-Raphson n'a pas convergé après 2 itérations.\n"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "tolerance " << c.tolerance << ", limit " << c.max_iterations);
    m.streams.clear();
    Vector3D result = m.model.newton_raphson(1.5, source, c.tolerance, c.max_iterations);
    ExpectNear(result, {0, 0, 0}, 0);
    EXPECT_EQ(split_lines(m.streams.out()).size(), c.trace_lines);
    EXPECT_EQ(m.streams.err(), c.message);
  }
}

struct MissingDistanceCase {
  short flange;
  std::map<unsigned int, double> distances;
  const char* message;
};

// A flange without a distance entry places the detector nowhere: the solve fails at
// once (no trace) with a line naming the flange as given, and the table stays as it
// was. A negative flange has no entry even where the table holds the number it would
// wrap to as an unsigned key.
TEST(Solver, FlangeWithoutDistanceEntryFailsAtOnceAndLeavesTheTableAsItWas) {
  const MissingDistanceCase cases[] = {
      {12, {{1, 147.0}}, "Aucune distance pour la bride 12 : pas de solution.\n"},
      {19, {{12, 147.0}}, "Aucune distance pour la bride 19 : pas de solution.\n"},
      {-1,
       {{12, 147.0}, {4294967295u, 147.0}},
       "Aucune distance pour la bride -1 : pas de solution.\n"},
      {-6,
       {{12, 147.0}, {4294967290u, 147.0}},
       "Aucune distance pour la bride -6 : pas de solution.\n"},
  };
  Vector3D source(0, 0, -39);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flange);
    ModelWithStreams m(FlatTable(10), c.distances);
    m.model.SetGammaInteractionPoint(c.flange, 0, 1, 1);
    m.streams.clear();
    ExpectNear(m.model.newton_raphson(1.5, source, 1e-6, 100), {0, 0, 0}, 0);
    EXPECT_EQ(m.streams.out(), "");
    EXPECT_EQ(m.streams.err(), c.message);
    EXPECT_EQ(m.model.solve_failure_message(100), c.message);
    // Looking up a std::map with operator[] inserts a missing key, so this comparison catches a
    // lookup that adds an entry for the flange.
    EXPECT_EQ(m.model.flange_distances(), c.distances);

    // Quiet, the same solve prints nothing and still fails.
    m.model.set_console_output(false);
    m.streams.clear();
    ExpectNear(m.model.newton_raphson(1.5, source, 1e-6, 100), {0, 0, 0}, 0);
    EXPECT_EQ(m.streams.err(), "");
  }
}

struct FailureOrderCase {
  const char* what;
  std::string table;
  std::map<unsigned int, double> distances;
  int max_iterations;
  std::string message;
};

// The traced solve and solve_failure_message (what a quiet run reports) give the same
// line: the depth's before the flange's, the iteration limit's only for a hit that
// could be solved.
TEST(Solver, FailureMessageNamesTheDepthThenTheFlangeThenTheLimit) {
  // The first two rows hold two faults at once, so the message shows which one is reported first.
  // In the first, a coefficient of -0.06 gives a depth of 1 / (0.005323 * -6), about -31.3, and
  // flange 12 has no distance either.
  const FailureOrderCase cases[] = {
      {"negative depth, no distance",
       "1 -0.06\n2 -0.06\n",
       {{1, 147.0}},
       100,
       invalid_depth_message(1 / (0.005323 * -6))},
      {"no distance, no iteration allowed",
       FlatTable(10),
       {{1, 147.0}},
       0,
       "Aucune distance pour la bride 12 : pas de solution.\n"},
      {"too few iterations",
       FlatTable(10),
       {{12, 147.0}},
       3,
       "Newton-Raphson n'a pas convergé après 3 itérations.\n"},
  };
  Vector3D source(0, 0, -39);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelWithStreams m(c.table, c.distances);
    m.model.SetGammaInteractionPoint(12, 0, 1, 1);
    m.streams.clear();
    ExpectNear(m.model.newton_raphson(1.5, source, 1e-6, c.max_iterations), {0, 0, 0}, 0);
    EXPECT_EQ(m.streams.err(), c.message);
    EXPECT_EQ(m.model.solve_failure_message(c.max_iterations), c.message);
  }
}

TEST(Solver, TurnedDetectorsGiveTheTurnedSolutionForASourceAtTheOrigin) {
  // Flange and crystal turns go through the origin, so with the source there the
  // whole solve turns with the detector.
  Vector3D origin(0, 0, 0);
  ModelWithStreams unturned(FlatTable(10), {{12, 147.0}});
  unturned.model.SetGammaInteractionPoint(12, 0, 1, 1);
  Vector3D reference = unturned.model.newton_raphson(1.5, origin, 1e-9, 100);
  // A failed solve gives zero, and zero stays zero under any turn, so without this check two
  // failing solves would pass as equal.
  ASSERT_GT(reference.norm(), 0);

  // The first three cases turn the flange alone, {12, 1} the crystal alone and {15, 3} both.
  const struct {
    short flange;
    short crystal;
  } cases[] = {{1, 0}, {6, 0}, {17, 0}, {12, 1}, {15, 3}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "flange " << c.flange << ", crystal " << c.crystal);
    ModelWithStreams turned(FlatTable(10), {{static_cast<unsigned int>(c.flange), 147.0}});
    turned.model.SetGammaInteractionPoint(c.flange, c.crystal, 1, 1);
    // The turns work in place on a copy of the reference, crystal first and then flange. They take
    // no angles, so they must follow SetGammaInteractionPoint, which tells the model which flange
    // and crystal to use.
    Vector3D expected = reference;
    turned.model.setcrystal(&expected);
    turned.model.setflange(&expected);
    ExpectNear(turned.model.newton_raphson(1.5, origin, 1e-9, 100), expected, 1e-6);
  }
}

}  // namespace

namespace {

// Turning the output off must change only what is printed: the vector is equal to the last bit,
// and a failure is still visible as the zero vector.
TEST_F(WorkedExample, WithConsoleOutputOffTheSameSolvesPrintNothing) {
  const Vector3D traced = m.model.newton_raphson(1.5, source, 1e-6, 100);
  m.model.set_console_output(false);
  m.streams.clear();
  const Vector3D quiet = m.model.newton_raphson(1.5, source, 1e-6, 100);
  ExpectNear(quiet, traced, 0);
  m.model.SetGammaInteractionPoint(12, 0, 1, 1.0);  // the depth line goes too
  const Vector3D failed = m.model.newton_raphson(1.5, source, 1e-6, 3);
  ExpectNear(failed, {0, 0, 0}, 0);
  EXPECT_EQ(m.streams.out(), "");
  EXPECT_EQ(m.streams.err(), "");
  EXPECT_EQ(non_convergence_message(3), "Newton-Raphson n'a pas convergé après 3 itérations.\n");
}

}  // namespace
