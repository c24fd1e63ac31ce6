#pragma once

#include <string>

#include "Hit.h"
#include "HitSolve.h"

// The list mode's results, one CSV line a hit, numbers in the shortest form that
// reads back to the same double. A failed solve leaves the angles empty.
constexpr const char* kHitsCsvHeader =
    "flange,crystal,segment,energy,depth_mm,theta_rad,theta_deg,angle_x_deg,angle_y_deg,"
    "angle_z_deg,converged";

// Appends the line of `hit` and its solution, with its line feed.
void append_hits_csv_line(std::string& out, const Hit& hit, const HitSolution& solution);
