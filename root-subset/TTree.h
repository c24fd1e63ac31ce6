#pragma once

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Rtypes.h"
#include "TBranch.h"
#include "TObjArray.h"
#include "TObject.h"

namespace qel_root_subset {
struct BranchModel;
struct TreeModel;
}  // namespace qel_root_subset

// One tree of one file as a caller can ask about it: its name, its entries, its
// branches and their leaves, over the tree's model (qel_root_subset/TreeModel.h). TChain is a TTree
// too, so that a chain can be handed to TTreeReader(TTree*); its GetTree() is the tree of the file
// loaded last.
class TTree : public TNamed {
 public:
  // Default of TChain::Add: the file's number of entries is not known yet.
  static constexpr Long64_t kMaxEntries = std::numeric_limits<Long64_t>::max();

  TTree() = default;
  TTree(std::string name, std::string title, Long64_t entries);
  // The tree of `model`, which must outlive it.
  explicit TTree(const qel_root_subset::TreeModel& model);
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  virtual Long64_t GetEntries() const { return entries_; }
  // The top-level branch `name`, or a sub-branch of that name, or else the one
  // member of a split object whose name ends in ".name"; nullptr if none.
  virtual TBranch* GetBranch(const char* name);
  // The leaf `name` (or "branch.leaf"), else the only leaf of branch `name`.
  virtual TLeaf* GetLeaf(const char* name);
  virtual TObjArray* GetListOfBranches() { return &branch_list_; }
  // A tree of one file holds every entry from 0 to GetEntries()-1.
  virtual Long64_t LoadTree(Long64_t entry) { return entry >= 0 && entry < entries_ ? entry : -2; }
  const char* ClassName() const override { return "TTree"; }

 private:
  Long64_t entries_ = 0;
  const qel_root_subset::TreeModel* model_ = nullptr;  // none for a chain
  std::vector<std::unique_ptr<TBranch>> branches_;
  // Every branch and sub-branch of branches_ by its model, for GetBranch.
  std::map<const qel_root_subset::BranchModel*, TBranch*> by_model_;
  TObjArray branch_list_;
  // Holds the branches of counter leaves that the tree's branches do not hold.
  std::vector<std::unique_ptr<TBranch>> detached_;
};
