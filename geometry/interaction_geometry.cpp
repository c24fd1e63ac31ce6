// Demonstration: solves the incidence direction of one built-in hit and prints its
// angles. Exits with 1 when the solve failed (no convergence or no usable data file).
#include <iostream>
#include <map>

#include "TExogamGeo.h"
#include "Vector3D.h"

namespace {

double degrees(double radians) {
  return (radians * 180) / PI;
}

}  // namespace

int main() {
  Vector3D source(0, 0, -39);  // mm

  std::map<unsigned int, double> flange_distances;  // mm
  for (unsigned int flange = 1; flange <= 18; ++flange) flange_distances[flange] = 147.0;

  TExogamGeo geometry(flange_distances, -39.0);

  // A hit carries its energy as a whole number in the data file's energy unit.
  const short flange = 12;
  const short crystal = 0;
  const short segment = 1;
  const short energy = static_cast<short>(1.0);
  geometry.SetGammaInteractionPoint(flange, crystal, segment, energy);

  const Vector3D reference(0, 0, 1);
  Vector3D solution = geometry.newton_raphson(1.5, source, 1e-6, 100);

  std::cout << "Solution en radians: " << solution.angle(reference) << std::endl;
  std::cout << "Solution en degrés: " << degrees(solution.angle(reference)) << std::endl;
  std::cout << "Angle par rapport à X: " << degrees(solution.angle(Vector3D(1, 0, 0))) << std::endl;
  std::cout << "Angle par rapport à Y: " << degrees(solution.angle(Vector3D(0, 1, 0))) << std::endl;
  std::cout << "Angle par rapport à Z: " << degrees(solution.angle(Vector3D(0, 0, 1))) << std::endl;

  // The solver signals failure with the zero vector; a converged solve never yields it.
  const bool solved = solution.norm() != 0;
  return solved ? 0 : 1;
}
