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

// Throws qel::Error unless `path` names a regular file that can be opened for
// reading: inputs are read twice (checked before the pass, then treated), which a
// FIFO, a pipe (process substitution) or a device cannot give. The check opens
// nothing that could wait: a FIFO is known by its type before it is opened.
void check_input_file(const std::string& path);

}  // namespace qel
