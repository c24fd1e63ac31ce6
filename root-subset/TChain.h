#pragma once

#include <string>
#include <vector>

#include "Rtypes.h"
#include "TTree.h"

namespace qel_root_subset {
class ChainCursor;
}

// A chain of trees of one name, one tree per file. The files are text trees
// (ROOT's TTree::ReadFile format); a text file carries no tree name, so every
// file whose first line is a branch description holds a tree of the chain's name.
//
// Where ROOT prints an error and goes on, this subset throws
// qel_root_subset::TextTreeError (a std::runtime_error) naming the file and line:
// a malformed row, or a file that cannot be read when its entries are counted or
// read. See qel_root_subset/TextTreeError.h.
class TChain : public TTree {
 public:
  TChain(const char* name, const char* title = "");
  ~TChain() override;
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;

  // Appends one file and returns the number of files added (0 or 1). A name is
  // taken as one file: shell wildcards are not expanded. With nentries <= 0 the
  // file is opened at once and every row is checked; a file that cannot be
  // opened or holds no tree is not added. A positive nentries below kMaxEntries
  // is trusted; with kMaxEntries the entries are counted by GetEntries().
  virtual Int_t Add(const char* name, Long64_t nentries = kMaxEntries);

  // The entries of all files; counts (and checks) the files not counted yet.
  Long64_t GetEntries() const;
  const char* GetName() const { return name_.c_str(); }
  Int_t GetNtrees() const { return static_cast<Int_t>(files_.size()); }
  // Index of the file that holds the entry last loaded by a reader; -1 before any.
  Int_t GetTreeNumber() const { return tree_number_; }

 private:
  friend class qel_root_subset::ChainCursor;

  struct File {
    std::string path;
    Long64_t entries;  // negative: not counted yet
  };

  // The entries of file `index`, counting them on first use.
  Long64_t EntriesOfFile(std::size_t index) const;

  std::string name_;
  mutable std::vector<File> files_;
  Int_t tree_number_ = -1;
};
