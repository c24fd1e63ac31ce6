#pragma once

// The floor programs' command line and exit status.
#include <functional>

namespace floor_counts {

// Runs `run(argv)` when the command line holds one word for each blank-separated
// name in `usage`, and returns its status; otherwise prints "usage: PROGRAM USAGE"
// and returns 2. An exception from `run` is printed as "PROGRAM: what" and gives 1.
int floor_main(int argc, char** argv, const char* program, const char* usage,
               const std::function<int(char** argv)>& run);

}  // namespace floor_counts
