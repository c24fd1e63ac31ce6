#pragma once

#include <stdexcept>
#include <string>

namespace qel_root_subset {

// A problem with a text tree, its what() naming the file and, for a row, the
// line: "run.txt:7: expected 5 values (Energy Theta Phi FullEnergy Flange), found 3".
//
// This is where the subset differs from ROOT: ROOT prints such errors and
// returns an error status, which would let a run go on over bad input. Thrown by
// TChain::Add (nentries <= 0), TChain::GetEntries, and the TTreeReader calls
// that load or locate entries.
class TextTreeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qel_root_subset
