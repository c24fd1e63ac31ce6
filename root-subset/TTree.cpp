#include "TTree.h"

#include <cstring>
#include <string>

namespace {

TBranch* find_branch(TObjArray& branches, const char* name) {
  for (Int_t i = 0; i < branches.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches.At(i));
    if (std::strcmp(branch->GetName(), name) == 0) return branch;
    if (TBranch* inner = find_branch(*branch->GetListOfBranches(), name)) return inner;
  }
  return nullptr;
}

}  // namespace

TTree::TTree(std::string name, std::string title, Long64_t entries)
    : TNamed(std::move(name), std::move(title)), entries_(entries) {}

TBranch* TTree::GetBranch(const char* name) {
  if (name == nullptr) return nullptr;
  return find_branch(branch_list_, name);
}

TLeaf* TTree::GetLeaf(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string full = name;
  const auto slash = full.find('/');
  const auto dot = full.rfind('.');
  // "branch/leaf" or "branch.leaf": the named leaf of the named branch.
  const auto cut = slash != std::string::npos ? slash : dot;
  if (cut != std::string::npos) {
    if (TBranch* branch = GetBranch(full.substr(0, cut).c_str())) {
      if (TLeaf* leaf = branch->FindLeaf(full.substr(cut + 1).c_str())) return leaf;
    }
  }
  for (Int_t i = 0; i < branch_list_.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branch_list_.At(i));
    if (TLeaf* leaf = branch->FindLeaf(name)) return leaf;
  }
  // A branch whose only leaf has another name (a leaf list of one item).
  if (TBranch* branch = GetBranch(name)) {
    if (branch->GetNleaves() == 1) return static_cast<TLeaf*>(branch->GetListOfLeaves()->At(0));
  }
  return nullptr;
}

TBranch* TTree::AddBranch(std::unique_ptr<TBranch> branch) {
  branches_.push_back(std::move(branch));
  branch_list_.Add(branches_.back().get());
  return branches_.back().get();
}
