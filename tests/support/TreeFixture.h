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
  std::int32_t basket_bytes = 32000;  // a basket's data, for the widest branch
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

// The branch line of the sample generator's trees.
inline constexpr const char kSampleBranches[] = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";

// A sample tree with known counts in three 10 keV bins over [0, 30): 0 of 10,
// 10 of 10 and 5 of 10 passed; the passed entries of the last bin were seen
// by flange 3, all others by flange 7.
std::string counted_tree();

// A sample tree of `n` entries from `seed` on, spread over every bin and the
// under- and overflow of Energy over [0, 70) and Theta over [0, 3.2), about
// two thirds passed, seen by flanges 3, 7 and none; entries of consecutive
// seeds continue one another, so that trees of (30, 0) and (20, 30) hold
// together what one of (50, 0) holds.
std::string varied_tree(int n, int seed);

// Writes into `dir` the settings that varied_tree()'s entries are spread for:
// exogam.txt with flanges 3 and 7, and eff.txt with the efficiencies "Eff" of
// Energy (7 bins over [0, 70)) and "Angle" of Theta (4 bins over [0, 3.2)),
// both passed by FullEnergy.
void write_varied_settings(const TempDir& dir);

// A sample tree of 2,000,000 copies of one entry (zlib keeps the file small)
// at `name` inside `dir`: long enough that a run over it is still in its loop
// when a test signals it.
std::filesystem::path write_long_tree(const TempDir& dir, const std::string& name);

}  // namespace testing_support
