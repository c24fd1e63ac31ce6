#pragma once

#include <stdexcept>

namespace exogam {

// Trouble that stops a run of any of the programs: a file that cannot be
// read, a bad line, a results file that cannot be written. The text says where
// ("exogam.txt:4: flange 19 is outside 1 to 18"): main prints it after the
// program's name and exits with status 1.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace exogam
