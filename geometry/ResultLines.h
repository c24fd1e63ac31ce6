#pragma once

#include "HitSolve.h"

// The five result lines of a single hit, in French, each flushed as it ends:
// "Solution en radians: 1.5708" ... "Angle par rapport à Z: 90".
void print_result_lines(const HitAngles& angles);
