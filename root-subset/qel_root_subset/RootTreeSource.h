#pragma once

#include <memory>
#include <string>

#include "Rtypes.h"
#include "qel_root_subset/TreeSource.h"

namespace qel_root_subset {

// Opens tree `tree_name` (a path such as "dir/sub/tree" for a tree in a
// subdirectory; the highest cycle of its key) of the ROOT file `path`, which was
// counted as `entries` in the file of identity `counted` (empty: not known).
// Throws RootFileError.
std::unique_ptr<TreeSource> open_root_tree_source(const std::string& path,
                                                  const std::string& tree_name, Long64_t entries,
                                                  const std::string& counted = {});

// The entries of tree `tree_name` in the ROOT file `path`, from the tree's
// header; no basket is read. -1 when the file cannot be opened or has no key of
// that name; throws RootFileError for a damaged file or a key of another class.
// The identity of the file read is left in `identity` when given.
Long64_t root_tree_entries(const std::string& path, const std::string& tree_name,
                           std::string* identity = nullptr);

}  // namespace qel_root_subset
