#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TLeaf.h"
#include "TObjArray.h"

// One branch of a tree and its leaves. Its class is ROOT's: TBranch for a
// branch made from a leaf list, or an object branch class (TBranchElement,
// TBranchObject, ...) that this subset cannot read.
class TBranch : public TNamed {
 public:
  TBranch(std::string class_name, std::string name, std::string title);
  TBranch(const TBranch&) = delete;
  TBranch& operator=(const TBranch&) = delete;

  TObjArray* GetListOfLeaves() { return &leaf_list_; }
  Int_t GetNleaves() const { return leaf_list_.GetEntries(); }
  TObjArray* GetListOfBranches() { return &branch_list_; }
  // The leaf named `name` of this branch, or nullptr.
  TLeaf* FindLeaf(const char* name);
  const char* ClassName() const override { return class_name_.c_str(); }

  // Builds the branch: adds a leaf it owns, or a sub-branch it owns.
  TLeaf* AddLeaf(TLeaf::Description description);
  TBranch* AddBranch(std::unique_ptr<TBranch> branch);

 private:
  std::string class_name_;
  std::vector<std::unique_ptr<TLeaf>> leaves_;
  std::vector<std::unique_ptr<TBranch>> branches_;
  TObjArray leaf_list_;
  TObjArray branch_list_;
};
