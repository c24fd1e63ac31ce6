#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace qel {

// Reads one line of a results part or a slice record without its end into
// `line`; false at the end of the input. `ended` tells whether the line had
// its '\n'. A "\r\n" end counts as '\n', as the settings and text-tree readers
// take it: a file copied through a system that writes CRLF line ends reads as
// written. A line longer than `max_line` bytes throws qel::Error
// "<where>line longer than N bytes: not a <what>".
bool read_part_line(std::istream& in, std::string& line, bool& ended, std::size_t max_line,
                    const std::string& where, const char* what);

}  // namespace qel
