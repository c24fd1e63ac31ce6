#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The number of entries of the chain of `files` (trees named `tree`; a name
// with shell wildcards stands for the files it matches), as the run would
// treat them with no --first and no --limit. Only what counting needs is read:
// a ROOT file's tree header, a text tree's rows. No branch is looked at. Throws qel::Error naming
// the file on a missing or unreadable file, a folder, or a file without the tree.
std::uint64_t count_chain_entries(const std::vector<std::string>& files, const std::string& tree);
