#pragma once

#include <algorithm>
#include <cmath>
#include <iostream>

// A point or direction in the detector geometry: lengths in mm, angles in radians.
// Every value is allowed; NaN and infinities pass through without notice.
class Vector3D {
 public:
  Vector3D() = default;
  Vector3D(double x_value, double y_value, double z_value) : x(x_value), y(y_value), z(z_value) {}

  double norm() const { return std::sqrt((x * x + y * y) + z * z); }

  double scalarp(const Vector3D& other) const { return (x * other.x + y * other.y) + z * other.z; }

  // Right-handed: a positive angle turns +y towards +z.
  void rotateAroundX(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double new_y = y * c - z * s;
    const double new_z = y * s + z * c;
    y = new_y;
    z = new_z;
  }

  // Right-handed: a positive angle turns +z towards +x.
  void rotateAroundY(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double new_x = x * c + z * s;
    const double new_z = z * c - x * s;
    x = new_x;
    z = new_z;
  }

  // About the fixed x axis first, then about the fixed y axis.
  void rotateVector(double about_x, double about_y) {
    rotateAroundX(about_x);
    rotateAroundY(about_y);
  }

  // Angle in [0, pi]. Rounding can push the cosine just past +-1 (a vector against
  // itself), so the quotient is clamped; 0/0 from a zero vector stays NaN.
  double angle(const Vector3D& other) const {
    const double cosine = scalarp(other) / (norm() * other.norm());
    return std::acos(std::isnan(cosine) ? cosine : std::clamp(cosine, -1.0, 1.0));
  }

  Vector3D operator-(const Vector3D& other) const {
    return Vector3D(x - other.x, y - other.y, z - other.z);
  }

  void print() const {
    std::cout << "Vector coordinates: (" << x << ", " << y << ", " << z << ")" << std::endl;
  }

  double X() const { return x; }
  double Y() const { return y; }
  double Z() const { return z; }

 private:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
