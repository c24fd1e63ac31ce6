#pragma once

#include <istream>
#include <string>
#include <vector>

#include "Hit.h"

// Reads a hit list: one hit a line, "flange crystal segment energy" separated by
// blanks or tabs; "#" starts a comment, blank lines are skipped. The whole list is
// read before any hit is solved, so a bad line stops the run before it writes
// anything. Throws exogam::Error naming `name` and the line:
// "hits.txt:7: expected 4 values (flange crystal segment energy), found 3".
std::vector<Hit> ReadHitList(std::istream& in, const std::string& name);
