#pragma once

#include "ProgramError.h"

namespace qel {

// Everything that goes wrong in the framework: a bad file, a bad line, an input
// that cannot be read, a results file that cannot be written. The text says where
// ("exogam.txt:4: flange 19 is outside 1 to 18") so that the caller prints it as is.
// It is the error type of every program of the project.
using Error = exogam::Error;

}  // namespace qel
