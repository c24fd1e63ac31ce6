#pragma once

#include <limits>

#include "Rtypes.h"

// Base of TChain, so that a chain can be handed to TTreeReader(TTree*). The
// only trees this subset knows are chains of text trees.
class TTree {
 public:
  // Default of TChain::Add: the file's number of entries is not known yet.
  static constexpr Long64_t kMaxEntries = std::numeric_limits<Long64_t>::max();

  virtual ~TTree() = default;
};
