#pragma once

#include <memory>
#include <vector>

#include "TLeaf.h"
#include "TObjArray.h"
#include "qel_root_subset/TreeModel.h"

// One branch of a tree and its leaves, as its model (qel_root_subset/TreeModel.h)
// describes them. Its class is ROOT's: TBranch for a branch made from a leaf
// list, TBranchElement for an object branch or one member of a split object,
// or another object branch class (TBranchObject, ...) that this subset cannot
// read.
class TBranch : public TNamed {
 public:
  using Element = qel_root_subset::BranchElement;

  // The branch, its leaves and its sub-branches, over `model`, which must
  // outlive it.
  explicit TBranch(const qel_root_subset::BranchModel& model);
  TBranch(const TBranch&) = delete;
  TBranch& operator=(const TBranch&) = delete;

  TObjArray* GetListOfLeaves() { return &leaf_list_; }
  Int_t GetNleaves() const { return leaf_list_.GetEntries(); }
  TObjArray* GetListOfBranches() { return &branch_list_; }
  const TObjArray* GetListOfBranches() const { return &branch_list_; }
  // The leaf named `name` of this branch, or nullptr.
  TLeaf* FindLeaf(const char* name);
  const char* ClassName() const override { return model_.class_name.c_str(); }

  // Of a TBranchElement only (else the defaults).
  const Element& GetElement() const { return model_.element; }
  // The branch as the file describes it.
  const qel_root_subset::BranchModel& model() const { return model_; }

 private:
  const qel_root_subset::BranchModel& model_;
  std::vector<std::unique_ptr<TLeaf>> leaves_;
  std::vector<std::unique_ptr<TBranch>> branches_;
  TObjArray leaf_list_;
  TObjArray branch_list_;
};
