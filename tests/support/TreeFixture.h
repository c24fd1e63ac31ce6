#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace testing_support {

struct TreeFixtureOptions {
  std::string tree = "SimulatedTree";
  bool zlib = false;        // compress the baskets (zlib level 1) rather than store them raw
  std::int64_t repeat = 1;  // the rows are written this many times over, in order
};

// Writes, as a ROOT file at `path`, the tree that `text` describes in the form
// of ROOT's text trees: a branch description `name/T:name/T...` (a first name
// without type is F, a later one takes the type before it), then one row of
// blank-separated values per entry; blank lines and lines whose first non-blank
// is '#' are skipped. Types: B b S s I i L l F D O (O takes 0 or 1). The file
// is read the same way by ROOT and by our subset, so that a test on it means
// the same in both builds. Throws std::invalid_argument for text that is no
// such tree (a string branch C included: the writer holds numbers only).
void write_tree_file(const std::filesystem::path& path, const std::string& text,
                     const TreeFixtureOptions& options = {});

// write_tree_file() to `name` inside `dir`; returns the file's full path.
std::filesystem::path write_tree(const TempDir& dir, const std::string& name,
                                 const std::string& text, const TreeFixtureOptions& options = {});

}  // namespace testing_support
