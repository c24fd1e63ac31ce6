#pragma once

#include <string>
#include <vector>

#include "RunSettings.h"

namespace qel {

// The settings that the words of a qelefficiency command line (after the
// program's name) ask for. --help and --version throw command_line::Exit with
// status 0 and the text for standard output; a bad command line throws it
// with status 2 and a message for standard error. A results file that is one
// of the files read, or an input file given twice (without
// --allow-repeated-input), throws qel::Error before any file is read.
RunSettings settings_from_command_line(const std::vector<std::string>& words);

// Whether RunSettings::IsDefault knows `name`.
bool is_option_name(const std::string& name);

}  // namespace qel
