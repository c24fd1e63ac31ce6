#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "Hit.h"

// Reads a hit list: one hit a line, "flange crystal segment energy" separated by
// blanks or tabs; "#" starts a comment, blank lines are skipped. The whole list is
// read before any hit is solved, so a bad line stops the run before it writes
// anything. Throws exogam::Error naming `name` and the line:
// "hits.txt:7: expected 4 values (flange crystal segment energy), found 3".
//
// The bytes are read in pieces and cut into lines as they come, so that a file
// that is no hit list stops at its first bad line: a line longer than
// kMaxHitLine bytes and a NUL byte (a binary file, /dev/zero, /dev/urandom) are
// errors found as they are read, and a message quotes at most a short piece of
// a bad word.
std::vector<Hit> read_hit_list(std::istream& in, const std::string& name);
// The same from the file at `path`. A FIFO or pipe is read as it comes, but one
// that nothing writes to is refused at once instead of being waited for.
std::vector<Hit> read_hit_list_file(const std::string& path);

// A hit line holds four short numbers; the same limit as a settings line.
constexpr std::size_t kMaxHitLine = 65536;
