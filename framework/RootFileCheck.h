#pragma once

#include <string>

namespace qel {

// Reads the header, the top directory and its keys list of the input `path`
// when it is a ROOT file (it starts with "root"), and the record of its tree
// `tree` when it lists one (no tree when `tree` is empty), before any reader opens it: throws
// qel::Error naming the file when they are damaged, cut short or cannot be decompressed, or when
// the file was not closed properly. ROOT itself would recover such a file silently and read the
// tree as far as its last saved state; every build refuses it the same way instead, and says how to
// recover it.
void check_root_file_records(const std::string& path, const std::string& tree);

}  // namespace qel
