#pragma once

#include <string>
#include <vector>

class TChain;

namespace qel {

// Checks, on the first entry of a one-file chain with entries, that the tree
// has every listed branch with the listed type; throws qel::Error naming the
// file, the tree and the first branch that is missing or of another type.
void check_branches(TChain& one_file, const std::string& path,
                    const std::vector<std::string>& double_branches,
                    const std::vector<std::string>& int_branches);

// Whether the tree of a one-file chain with entries has an int branch `name`.
bool has_int_branch(TChain& one_file, const std::string& name);

}  // namespace qel
