/*
 * Prints the angles at std::cout's current precision; after a failed solve the lines still appear,
 * with NaN as their values.
 */
#include "ResultLines.h"

#include <iostream>

void print_result_lines(const HitAngles& angles) {
  std::cout << "Solution en radians: " << angles.theta_rad << std::endl;
  std::cout << "Solution en degrés: " << angles.theta_deg << std::endl;
  std::cout << "Angle par rapport à X: " << angles.x_deg << std::endl;
  std::cout << "Angle par rapport à Y: " << angles.y_deg << std::endl;
  std::cout << "Angle par rapport à Z: " << angles.z_deg << std::endl;
}
