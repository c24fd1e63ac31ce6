#pragma once

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "Vector3D.h"

// The double nearest pi; the flange angles and the degree conversion are built from it.
constexpr double PI = 3.141592653589793;

// Model of one gamma-ray hit in an Exogam detector: where the detector sits (flange),
// how its crystal is turned, which outer segment fired, and how deep a photon of the
// hit's energy interacts in germanium. Lengths in mm, angles in radians.
//
// Frames: the detector frame has +y along the detector axis, from the origin out to
// the detector, x and z across the crystal; it is the array frame of flange 12.
// setcrystal then setflange carry a detector-frame vector into the array frame.
class TExogamGeo {
 public:
  // Keeps a copy of the flange -> distance (mm) table and loads the photon
  // cross-section table from ./CoherentGe.xcom.
  TExogamGeo(std::map<unsigned int, double> flange_distances, double source_z_mm);
  // The same with a cross-section table (energy -> mm2/g) already loaded, for
  // callers that read and check the table themselves; reads no file, prints nothing.
  TExogamGeo(std::map<unsigned int, double> flange_distances, double source_z_mm,
             std::map<double, double> cross_section_table);

  // Records a hit and looks up its mean interaction depth (prints the depth line).
  // The energy is in the unit of the data file's first column.
  void SetGammaInteractionPoint(const short& hit_flange, const short& hit_crystal,
                                const short& hit_segment, const short& hit_energy);
  // The same for an energy that need not be whole. It is a template so that a call
  // with an integer energy keeps choosing the overload above: an int converts as well
  // to short as to double, which would make a plain double overload ambiguous.
  template <typename Energy, std::enable_if_t<std::is_floating_point_v<Energy>, int> = 0>
  void SetGammaInteractionPoint(const short& hit_flange, const short& hit_crystal,
                                const short& hit_segment, Energy hit_energy) {
    record_hit(hit_flange, hit_crystal, hit_segment, static_cast<double>(hit_energy));
  }
  // Mean interaction depth (mm) of the recorded hit; NaN before the first hit.
  double hit_depth() const { return depth; }

  // On (the default), the model prints what its operations describe: the depth line,
  // the solver's trace and its failure message. Off, it prints nothing at all, so
  // that many hits can be solved quietly; callers then tell a failed solve by the
  // zero vector and report it themselves.
  void set_console_output(bool on) { console_output = on; }

  // Transverse hit position (x, 0, z) in the detector frame for the current segment,
  // from the axial penetration cos(theta) * depth_mm.
  Vector3D getouterpos(double theta, double depth_mm) const;
  // Turns v about the detector axis by -crystal quarter turns.
  void setcrystal(Vector3D* v) const;
  // Turns v from the detector frame into the current flange's orientation.
  void setflange(Vector3D* v) const;

  // Adds the entries of ./CoherentGe.xcom to the cross-section table; reports a
  // missing file on standard output and leaves the table as it was.
  void ReadPhotonCS();
  // Mean interaction depth (mm) at `photon_energy`, interpolated linearly in the table and
  // extrapolated along its end segments; NaN when the table has fewer than two
  // entries. Prints the depth line.
  double interaction_depth(double photon_energy) const;

  // |point - source| * cos(theta); prints point - source.
  double p_function(double theta, Vector3D& point, Vector3D const& source, Vector3D& axis) const;
  // Residual |P - S| cos(theta) - (P - S).A, zero when the ray from the source meets
  // the axis at theta; prints a vector line and a value line.
  double equation(double theta, Vector3D& point, Vector3D& source, Vector3D& axis) const;
  // Forward-difference slope of the residual in theta with the point held fixed.
  double equation_derivative(double theta, Vector3D& point, Vector3D& source, Vector3D& axis) const;
  // Solves for the incidence angle of the recorded hit and returns the vector from
  // the source to the hit point (mm), or (0, 0, 0) after solve_failure_message's line
  // on standard error: at once when the depth is zero or negative (invalid_depth) or
  // the flange has no distance entry (a negative flange never has one), else when no
  // step fell below `tolerance` within `max_iterations`. Solving changes nothing in
  // the model, its tables included.
  Vector3D newton_raphson(double initial_theta, Vector3D& source, double tolerance,
                          int max_iterations) const;
  // Why a solve of the recorded hit failed, as newton_raphson reports it: the depth,
  // else the flange's missing distance, else the iteration limit. For callers that
  // report a quiet model's failed solve.
  std::string solve_failure_message(int max_iterations) const;

  // Read-only views of the two tables, for tests that check what loading and
  // solving leave in them.
  const std::map<double, double>& cross_section_table() const { return cross_section; }
  const std::map<unsigned int, double>& flange_distances() const { return flange_distance; }

 private:
  void record_hit(short hit_flange, short hit_crystal, short hit_segment, double hit_energy);
  // The distance entry of `of_flange` (mm); none for a flange without one.
  std::optional<double> distance_of(short of_flange) const;

  bool console_output = true;
  short flange = -1;
  short crystal = -1;
  short segment = -1;
  double energy = -1.0;  // retained as recorded; nothing reads it back
  double depth = std::numeric_limits<double>::quiet_NaN();  // mm; NaN until a hit
  std::map<unsigned int, double> flange_distance;           // flange -> mm
  double source_z;                                          // retained; nothing reads it
  double density = 0.005323;                                // germanium, g/mm3
  std::map<double, double> cross_section;                   // energy -> mass attenuation, mm2/g
};

// The solver's failure message, "Newton-Raphson n'a pas convergé après N itérations."
// with its line feed, for callers that report a quiet model's failed solve.
std::string non_convergence_message(int max_iterations);
// Whether a depth is a number that places no hit in the crystal: zero or negative.
// newton_raphson then fails at once, with invalid_depth_message's line on standard
// error. NaN (no usable table) and infinity (a zero coefficient) are not among
// them: their solve runs and cannot converge.
bool invalid_depth(double depth);
std::string invalid_depth_message(double depth);
