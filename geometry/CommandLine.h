#pragma once

#include <string>

#include "Hit.h"

// What a run with options asks for. The defaults are the built-in hit's.
struct GeometrySettings {
  Hit hit;  // one hit, unless `hits` names a list
  std::string table = "./CoherentGe.xcom";
  bool table_named = false;  // --table given; else the run reads default_table()
  double source_z = -39;     // mm
  bool quiet = false;        // one hit: the result lines only
  std::string hits;          // the hit list, "-" for standard input; empty: none
  std::string output;        // the list mode's CSV; empty: standard output
};

// The settings of a command line with options. --help and --version throw
// command_line::Exit with status 0 (text for standard output), a bad command
// line with status 2 (text for standard error).
GeometrySettings parse_command_line(int argc, const char* const* argv);
