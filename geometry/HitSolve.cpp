#include "HitSolve.h"

namespace {

double degrees(double radians) {
  return (radians * 180) / PI;  // in this order, as the results have always been printed
}

}  // namespace

HitAngles angles_of(const Vector3D& source_to_hit) {
  const double theta = source_to_hit.angle(Vector3D(0, 0, 1));
  // The angle against z is theta itself: computed once.
  const double theta_deg = degrees(theta);
  return {theta, theta_deg, degrees(source_to_hit.angle(Vector3D(1, 0, 0))),
          degrees(source_to_hit.angle(Vector3D(0, 1, 0))), theta_deg};
}

HitSolution solve_hit(TExogamGeo& model, const Hit& hit, Vector3D& source) {
  model.SetGammaInteractionPoint(hit.flange, hit.crystal, hit.segment, hit.energy);
  const Vector3D solution = model.newton_raphson(kInitialTheta, source, kTolerance, kMaxIterations);
  // The solver signals failure with the zero vector; a converged solve never yields it.
  const bool converged = solution.norm() != 0;
  return {model.hit_depth(), converged, angles_of(solution)};
}
