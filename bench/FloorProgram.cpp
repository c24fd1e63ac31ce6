/*
 * Checks the argument count against the words of the usage text, then runs the program and turns
 * its exceptions into an exit status.
 */
#include "FloorProgram.h"

#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

namespace floor_counts {

int floor_main(int argc, char** argv, const char* program, const char* usage,
               const std::function<int(char** argv)>& run) {
  std::istringstream names(usage);
  int words = 0;
  for (std::string name; names >> name;) ++words;
  // argv[0] counts too: a usage of two words needs argc == 3.
  if (argc != words + 1) {
    std::fprintf(stderr, "usage: %s %s\n", program, usage);
    return 2;
  }
  try {
    return run(argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program, error.what());
    return 1;
  }
}

}  // namespace floor_counts
