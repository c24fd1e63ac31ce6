// The incidence-angle solver of TExogamGeo: Newton-Raphson on the residual
// |P - S| cos(theta) - (P - S).A, whose slope is a forward difference.
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "TExogamGeo.h"

namespace {

std::string missing_distance_message(short flange) {
  return "Aucune distance pour la bride " + std::to_string(flange) + " : pas de solution.\n";
}

}  // namespace

double TExogamGeo::p_function(double theta, Vector3D& point, Vector3D const& source,
                              Vector3D& /*axis*/) const {
  Vector3D to_point = point - source;
  if (console_output) to_point.print();
  return to_point.norm() * std::cos(theta);
}

double TExogamGeo::equation(double theta, Vector3D& point, Vector3D& source, Vector3D& axis) const {
  const double value = p_function(theta, point, source, axis) - (point - source).scalarp(axis);
  if (console_output) std::cout << value << std::endl;
  return value;
}

double TExogamGeo::equation_derivative(double theta, Vector3D& point, Vector3D& source,
                                       Vector3D& axis) const {
  constexpr double h = 1e-6;  // radians
  const double ahead = equation(theta + h, point, source, axis);
  const double here = equation(theta, point, source, axis);
  return (ahead - here) / h;
}

std::optional<double> TExogamGeo::distance_of(short of_flange) const {
  // A negative flange would wrap onto a large unsigned key: it has no entry.
  if (of_flange < 0) return std::nullopt;
  const auto entry = flange_distance.find(static_cast<unsigned int>(of_flange));
  if (entry == flange_distance.end()) return std::nullopt;
  return entry->second;
}

Vector3D TExogamGeo::newton_raphson(double initial_theta, Vector3D& source, double tolerance,
                                    int max_iterations) const {
  // A depth of zero or below (coefficients that are negative or cross zero in
  // the table) places no hit inside the crystal, and a flange without a distance
  // places the detector nowhere: there is nothing to solve. (A NaN or infinite
  // depth, from no usable table or a zero coefficient, runs the iterations,
  // which cannot converge.)
  const std::optional<double> distance = distance_of(flange);
  if (invalid_depth(depth) || !distance) {
    if (console_output) std::cerr << solve_failure_message(max_iterations);
    return Vector3D();
  }
  double theta = initial_theta;
  Vector3D axis(0, 1, 0);
  setflange(&axis);
  for (int i = 0; i < max_iterations; ++i) {
    Vector3D outer = getouterpos(theta, depth);
    Vector3D point(outer.X(), std::cos(theta) * depth + *distance, outer.Z());
    setcrystal(&point);
    setflange(&point);
    const double residual = equation(theta, point, source, axis);
    const double slope = equation_derivative(theta, point, source, axis);
    const double next_theta = theta - residual / slope;
    if (tolerance > std::abs(next_theta - theta)) return point - source;
    theta = next_theta;
  }
  if (console_output) std::cerr << non_convergence_message(max_iterations);
  return Vector3D();
}

std::string TExogamGeo::solve_failure_message(int max_iterations) const {
  if (invalid_depth(depth)) return invalid_depth_message(depth);
  if (!distance_of(flange)) return missing_distance_message(flange);
  return non_convergence_message(max_iterations);
}

bool invalid_depth(double depth) {
  return std::isfinite(depth) && depth <= 0;
}

std::string invalid_depth_message(double depth) {
  std::ostringstream text;
  text << "Profondeur d'interaction " << depth
       << " mm : elle doit être positive et finie (coefficients d'atténuation négatifs "
          "dans la table), pas de solution.\n";
  return text.str();
}

std::string non_convergence_message(int max_iterations) {
  return "Newton-Raphson n'a pas convergé après " + std::to_string(max_iterations) +
         " itérations.\n";
}
