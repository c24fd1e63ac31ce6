#pragma once

#include <string>

namespace qel {

// Why the input file at `path`, in which the chain found no tree `tree`, holds
// none, from its own bytes: it is empty; it is no ROOT file (nor, where text
// trees are read, a text tree, or text at all); its ROOT header says it is
// longer than it is (truncated); or, a whole ROOT file, it has no tree of that
// name ("check the tree's name (-T)"). The message names the file. Works the
// same whichever library reads the file, which may itself say no more than that
// it found no tree.
std::string missing_tree_message(const std::string& path, const std::string& tree);

// What to add to the reader's refusal of `tree` in the ROOT file `path` when
// the file holds trees but none of that name (its key is a directory, a
// histogram, an RNTuple): "; check the tree's name (-T); it holds 'T1', 'T2'",
// the trees nearest to the name. Empty otherwise (no trees, a file that cannot
// be listed, or a tree of that name whose own record is at fault).
std::string other_trees_hint(const std::string& path, const std::string& tree);

}  // namespace qel
