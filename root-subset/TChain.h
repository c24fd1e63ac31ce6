#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Rtypes.h"
#include "TTree.h"

namespace qel_root_subset {
class TreeSource;
}

// A chain of trees of one name, one tree per file. Each file is a ROOT file, a
// text tree (ROOT's TTree::ReadFile format) or a Geant4 CSV ntuple, told apart
// by its content; one chain may hold all three. In a ROOT file the tree is
// found by the chain's name in the top directory, or by a path into
// subdirectories ("dir/sub/tree"); a text file carries no tree name, so every
// text file whose first line is a branch description holds a tree of the
// chain's name; a CSV ntuple answers to the name in its file name, or to its
// title (geant4_csv_tree_name()).
//
// Where ROOT prints an error and goes on, this subset throws a
// std::runtime_error naming the file (TextTreeError with the line of a
// malformed row, RootFileError with the offset of a damaged record), so that a
// bad file never passes for a short one.
class TChain : public TTree {
 public:
  TChain(const char* name, const char* title = "");
  ~TChain() override;
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;

  // Appends the file `name`, or every file matching the shell wildcards (* ? [)
  // of its last path part, in name order, and returns the number of files
  // matched. With nentries <= 0 each file is opened at once (its rows checked
  // for a text tree, its tree's header read for a ROOT file); a file that
  // cannot be opened or holds no such tree is not added and not counted, and a
  // tree without entries is not added (as ROOT does) but counted. A positive
  // nentries below kMaxEntries is trusted; with kMaxEntries the entries are
  // counted by GetEntries().
  //
  // The chain's total follows ROOT's bookkeeping, so that code built on this
  // subset meets what ROOT does: a count is added to the running total, while
  // kMaxEntries sets the total to kMaxEntries (unknown). A file added with
  // kMaxEntries followed by files with counts thus makes the total overflow
  // (it wraps to a negative number, as in ROOT), and such a chain reads as
  // ending before its first entry. Give every file its count, or none.
  virtual Int_t Add(const char* name, Long64_t nentries = kMaxEntries);

  // The entries of all files: the running total, or, when it is kMaxEntries
  // (unknown), the sum over the files, counting those not counted yet. Where
  // ROOT's sum of counts that were all known would wrap (a damaged count),
  // throws std::overflow_error naming the file instead.
  Long64_t GetEntries() const override;
  Int_t GetNtrees() const { return static_cast<Int_t>(files_.size()); }
  // Index of the file whose tree was loaded last; -1 before any.
  Int_t GetTreeNumber() const { return tree_number_; }
  // The tree loaded last, or nullptr.
  TTree* GetTree() const;
  // Loads the tree that holds `entry` (counted over the chain) and returns the
  // entry's number within it; negative when the chain has no such entry.
  Long64_t LoadTree(Long64_t entry) override;
  // From the tree loaded last; before any, the first tree is loaded.
  TBranch* GetBranch(const char* name) override;
  TLeaf* GetLeaf(const char* name) override;
  TObjArray* GetListOfBranches() override;
  const char* ClassName() const override { return "TChain"; }

  // For the subset's reader: the source of the tree loaded last, the first
  // chain entry of that tree, and a number that changes whenever another tree
  // is loaded.
  qel_root_subset::TreeSource* CurrentSource() const { return source_.get(); }
  Long64_t CurrentTreeOffset() const { return tree_offset_; }
  // The end of the current tree's entries in the chain: its offset plus the
  // entries the chain counts for it, which a file may hold more rows than.
  Long64_t CurrentTreeEnd() const { return tree_end_; }
  unsigned long long LoadCount() const { return load_count_; }

 private:
  struct File {
    std::string path;
    Long64_t entries;  // negative: not counted yet
    // The file's identity when its entries were counted (FileIdentity.h):
    // opened for reading, it must still be that file. Empty: not known.
    std::string identity;
  };

  Int_t AddFile(const std::string& path, Long64_t nentries);
  // The entries of file `index`, counting them on first use.
  Long64_t EntriesOfFile(std::size_t index) const;
  void LoadFirstTreeIfNone();

  mutable std::vector<File> files_;
  // ROOT's running total of the entries (see Add); kMaxEntries: not known.
  mutable Long64_t entries_ = 0;
  // A count added onto a known total passed 2^63 - 1.
  bool overflowed_ = false;
  std::unique_ptr<qel_root_subset::TreeSource> source_;
  std::unique_ptr<TTree> tree_;  // over source_'s model
  Int_t tree_number_ = -1;
  Long64_t tree_offset_ = 0;
  // The first chain entry after the loaded tree's: its source holds the
  // entries counted for its file, so no call into it is needed per entry.
  Long64_t tree_end_ = 0;
  unsigned long long load_count_ = 0;
};
