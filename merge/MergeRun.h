#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qel {

// What qelmerge is asked to do.
struct MergeSettings {
  std::vector<std::string> parts;
  std::string output;       // -O: CSV, or ROOT when it ends in .root
  std::string root_output;  // --root-output: also as ROOT; empty: none
  std::string definitions;  // -E: titles the ROOT objects; empty: none
  bool allow_incomplete = false;
  bool bin_centres = false;  // --bin-centres: the ROOT graphs' points at the bins' centres
};

// Checks the parts' slice records, adds the parts up and installs the merged
// files together (with a record beside each when the merged set does not cover
// the chain). Warnings go to `warnings`, one line each, prefixed by `program`.
// Throws qel::Error; nothing is then installed.
void run_merge(const MergeSettings& settings, std::ostream& warnings, const std::string& program);

}  // namespace qel
