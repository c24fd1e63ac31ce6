#pragma once

#include <string>
#include <string_view>

namespace command_line {

// A word as an error message quotes it: bytes that are no printable ASCII as
// \xHH, and a long word (a line of a binary file, a huge token) cut after 40
// bytes with its length, so that a bad input gives a short message.
std::string shown_word(std::string_view word);

}  // namespace command_line
