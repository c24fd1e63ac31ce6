#pragma once

// One gamma-ray hit as the user gives it: where it was detected and its energy.
struct Hit {
  short flange = 12;
  short crystal = 0;
  short segment = 1;  // outer segment
  double energy = 1;  // in the unit of the attenuation table's first column
};

// The hits the detector model has rows for; the command line and the hit list
// refuse anything else, so that no hit silently falls back to an unturned detector.
struct HitRange {
  const char* name;
  long low;
  long high;
};
constexpr HitRange kFlangeRange{"flange", 1, 18};
constexpr HitRange kCrystalRange{"crystal", 0, 3};
constexpr HitRange kSegmentRange{"segment", 1, 4};
