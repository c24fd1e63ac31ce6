#pragma once

#include <optional>
#include <string>

#include "Hit.h"

// What a run with options asks for. The defaults are the built-in hit's.
struct GeometrySettings {
  Hit hit;  // one hit, unless `hits` names a list
  std::string table = "./CoherentGe.xcom";
  double source_z = -39;  // mm
  bool quiet = false;     // one hit: the result lines only
  std::string hits;       // the hit list, "-" for standard input; empty: none
  std::string output;     // the list mode's CSV; empty: standard output
};

struct CommandLine {
  // Set when the program stops at once: 0 after --help or --version (`text` for
  // standard output), 2 on a bad command line (`text` for standard error).
  std::optional<int> exit_status;
  std::string text;
  GeometrySettings settings;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
