#pragma once

#include <string>
#include <vector>

namespace qel {

// The input files that `names` stand for: a name whose last part holds shell
// wildcards (* ? [) stands for every file of its folder that matches, in name
// order, as ROOT's TChain::Add expands them; any other name for itself. Throws
// qel::Error for a pattern that matches nothing, so that a mistyped pattern is
// never an empty run.
std::vector<std::string> expand_input_files(const std::vector<std::string>& names);

}  // namespace qel
