#include "TExogamGeo.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <utility>

#include "CrossSectionFile.h"

namespace {

constexpr const char* kCrossSectionPath = "./CoherentGe.xcom";

// Orientation of a flange: turn about x first, then about y (radians).
struct FlangeTurn {
  short flange;
  double about_x;
  double about_y;
};

// Flange 12 has no row: its orientation is the detector frame itself.
constexpr double kEighth = PI / 4;  // an eighth of a turn
constexpr FlangeTurn kFlangeTurns[] = {
    {1, kEighth, 0},
    {2, -2 * kEighth, -kEighth},
    {3, -2 * kEighth, kEighth},
    {4, -kEighth, 0},
    {5, -3 * kEighth, 0},
    {6, -2 * kEighth, 2 * kEighth},
    {7, -3 * kEighth, 2 * kEighth},
    {8, -4 * kEighth, 0},
    {9, -3 * kEighth, -2 * kEighth},
    {10, -2 * kEighth, -2 * kEighth},
    {11, -kEighth, -2 * kEighth},
    {13, -kEighth, 2 * kEighth},
    {14, 3 * kEighth, 0},
    {15, -2 * kEighth, -3 * kEighth},
    {16, -2 * kEighth, 3 * kEighth},
    {17, -2 * kEighth, 0},
    {18, 2 * kEighth, 0},
};

// One transverse coordinate against the axial penetration t (mm): sloped below
// 30 mm, constant from there on, continuous at 30.
struct Profile {
  double slope;
  double offset;  // mm
};
constexpr Profile kOuterSloped{-0.273, -30.81};
constexpr Profile kOuterDeep{0, -39};
constexpr Profile kInnerSloped{-0.066, -10.27};
constexpr Profile kInnerDeep{0, -12.25};
constexpr double kDeepFrom = 30;  // mm of axial penetration

}  // namespace

TExogamGeo::TExogamGeo(std::map<unsigned int, double> flange_distances, double source_z_mm)
    : flange_distance(std::move(flange_distances)), source_z(source_z_mm) {
  ReadPhotonCS();
}

TExogamGeo::TExogamGeo(std::map<unsigned int, double> flange_distances, double source_z_mm,
                       std::map<double, double> cross_section_table)
    : flange_distance(std::move(flange_distances)),
      source_z(source_z_mm),
      cross_section(std::move(cross_section_table)) {}

void TExogamGeo::SetGammaInteractionPoint(const short& hit_flange, const short& hit_crystal,
                                          const short& hit_segment, const short& hit_energy) {
  record_hit(hit_flange, hit_crystal, hit_segment, hit_energy);
}

void TExogamGeo::record_hit(short hit_flange, short hit_crystal, short hit_segment,
                            double hit_energy) {
  flange = hit_flange;
  crystal = hit_crystal;
  segment = hit_segment;
  energy = hit_energy;
  depth = interaction_depth(energy);
}

Vector3D TExogamGeo::getouterpos(double theta, double depth_mm) const {
  const double cos_theta = std::cos(theta);
  const bool deep = cos_theta * depth_mm >= kDeepFrom;  // NaN takes the sloped rows
  const Profile outer = deep ? kOuterDeep : kOuterSloped;
  const Profile inner = deep ? kInnerDeep : kInnerSloped;
  if (segment < 1 || segment > 4) {
    // No such outer segment: a position that cannot pass for a real one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Vector3D(nan, 0, nan);
  }
  // Segment 1 is outer in x and z, 2 inner in x, 3 inner in both, 4 inner in z.
  const Profile x_profile = (segment == 1 || segment == 4) ? outer : inner;
  const Profile z_profile = (segment == 1 || segment == 2) ? outer : inner;
  return Vector3D((cos_theta * x_profile.slope) * depth_mm + x_profile.offset, 0,
                  (cos_theta * z_profile.slope) * depth_mm + z_profile.offset);
}

void TExogamGeo::setcrystal(Vector3D* v) const {
  v->rotateAroundY((PI * static_cast<double>(-crystal)) / 2);
}

void TExogamGeo::setflange(Vector3D* v) const {
  const auto row = std::find_if(std::begin(kFlangeTurns), std::end(kFlangeTurns),
                                [this](const FlangeTurn& turn) { return turn.flange == flange; });
  if (row != std::end(kFlangeTurns)) v->rotateVector(row->about_x, row->about_y);
}

void TExogamGeo::ReadPhotonCS() {
  std::map<double, double> read;
  std::string problem;
  bool opened = false;
  if (read_cross_section_file(kCrossSectionPath, read, problem, opened)) {
    for (const auto& entry : read) cross_section[entry.first] = entry.second;
  } else if (!opened) {
    std::cout << " No CS file found " << kCrossSectionPath << std::endl;
  } else {
    // A file that is not a table (binary, endless, a FIFO without writer) adds
    // nothing: what was read of it is no data.
    std::cout << " CS file " << kCrossSectionPath << " unusable: " << problem << std::endl;
  }
}

double TExogamGeo::interaction_depth(double photon_energy) const {
  double mean_depth = std::numeric_limits<double>::quiet_NaN();
  if (cross_section.size() >= 2) {
    auto hi = cross_section.lower_bound(photon_energy);
    auto lo = hi;
    if (hi == cross_section.begin()) {
      hi = std::next(lo);
    } else if (hi == cross_section.end()) {
      hi = std::prev(cross_section.end());
      lo = std::prev(hi);
    } else {
      lo = std::prev(hi);
    }
    const double t = (photon_energy - lo->first) / (hi->first - lo->first);
    const double mu = (hi->second - lo->second) * t + lo->second;  // mm2/g
    mean_depth = 1 / (density * mu);
  }
  if (console_output) std::cout << "Interaction Depth :" << mean_depth << std::endl;
  return mean_depth;
}
