#pragma once

#include <stdexcept>
#include <string>

// Trouble with a file the user named (the attenuation table, a hit list): the text
// says where ("hits.txt:7: flange 19 is outside 1 to 18") so that main prints it as is.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};
