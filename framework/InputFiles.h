#pragma once

#include <memory>
#include <string>
#include <vector>

class TChain;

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

// A chain of the one input file `path`, connected at once (for a ROOT file its
// tree's header read, for a text tree its entry lines counted), after
// check_input_file. Throws qel::Error when the file holds no tree `tree`; the
// reader's own errors for a damaged file come as qel::Error too.
std::unique_ptr<TChain> connect_input_file(const std::string& path, const std::string& tree);

// `total` + `entries`, the chain's entries up to and with the file `path`.
// Throws qel::Error naming the file when `entries` is negative or the sum does
// not fit in 64 bits: a file with a damaged entry count.
long long add_chain_entries(long long total, long long entries, const std::string& path);

}  // namespace qel
