#pragma once

#include <algorithm>
#include <cmath>
#include <iostream>

// A point or direction in the detector geometry: lengths in mm, angles in radians.
// Every value is allowed; NaN and infinities pass through without notice.
class Vector3D {
 public:
  Vector3D() = default;
  Vector3D(double x, double y, double z) : x_(x), y_(y), z_(z) {}

  double norm() const { return std::sqrt((x_ * x_ + y_ * y_) + z_ * z_); }

  double scalarp(const Vector3D& other) const {
    return (x_ * other.x_ + y_ * other.y_) + z_ * other.z_;
  }

  // Right-handed: a positive angle turns +y towards +z.
  void rotateAroundX(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double y = y_ * c - z_ * s;
    const double z = y_ * s + z_ * c;
    y_ = y;
    z_ = z;
  }

  // Right-handed: a positive angle turns +z towards +x.
  void rotateAroundY(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = x_ * c + z_ * s;
    const double z = z_ * c - x_ * s;
    x_ = x;
    z_ = z;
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
    return Vector3D(x_ - other.x_, y_ - other.y_, z_ - other.z_);
  }

  void print() {
    std::cout << "Vector coordinates: (" << x_ << ", " << y_ << ", " << z_ << ")" << std::endl;
  }

  double X() { return x_; }
  double Y() { return y_; }
  double Z() { return z_; }

 private:
  double x_ = 0.0;
  double y_ = 0.0;
  double z_ = 0.0;
};
