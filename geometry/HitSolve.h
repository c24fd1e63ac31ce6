#pragma once

#include "Hit.h"
#include "TExogamGeo.h"
#include "Vector3D.h"

// The solver's settings for every hit: start angle (radians), tolerance on a step
// (radians), iteration limit.
constexpr double kInitialTheta = 1.5;
constexpr double kTolerance = 1e-6;
constexpr int kMaxIterations = 100;

// Angles of the source-to-hit vector: against the z axis in radians and degrees,
// and against the x, y and z axes in degrees. NaN for the zero vector of a failed solve.
struct HitAngles {
  double theta_rad;
  double theta_deg;
  double x_deg;
  double y_deg;
  double z_deg;
};

HitAngles angles_of(const Vector3D& source_to_hit);

struct HitSolution {
  double depth;  // mm
  bool converged;
  HitAngles angles;
};

// Records `hit` in `model` and solves for its incidence from `source`. The model
// prints its trace or not, as its console output is set.
HitSolution solve_hit(TExogamGeo& model, const Hit& hit, Vector3D& source);
