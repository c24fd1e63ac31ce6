#include "TTree.h"

#include "qel_root_subset/TreeModel.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Files `branches` and all their sub-branches by their model.
void index_branches(TObjArray& branches,
                    std::map<const qel_root_subset::BranchModel*, TBranch*>& index) {
  for (Int_t i = 0; i < branches.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches.At(i));
    index.emplace(&branch->model(), branch);
    index_branches(*branch->GetListOfBranches(), index);
  }
}

// Files the leaves of `branches` and of all their sub-branches by their model,
// and those with a counter in `counted`.
void add_leaves(TObjArray& branches, std::map<const qel_root_subset::LeafModel*, TLeaf*>& leaves,
                std::vector<TLeaf*>& counted) {
  for (Int_t i = 0; i < branches.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches.At(i));
    TObjArray& list = *branch->GetListOfLeaves();
    for (Int_t j = 0; j < list.GetEntries(); ++j) {
      auto* leaf = static_cast<TLeaf*>(list.At(j));
      leaves.emplace(&leaf->model(), leaf);
      if (leaf->model().leaf_count != nullptr) counted.push_back(leaf);
    }
    add_leaves(*branch->GetListOfBranches(), leaves, counted);
  }
}

}  // namespace

TTree::TTree(std::string name, std::string title, Long64_t entries)
    : TNamed(std::move(name), std::move(title)), entries_(entries) {}

TBranch* TTree::GetBranch(const char* name) {
  if (name == nullptr || model_ == nullptr) return nullptr;
  const qel_root_subset::BranchModel* found = qel_root_subset::find_branch_or_member(*model_, name);
  return found != nullptr ? by_model_.at(found) : nullptr;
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
  // As in ROOT, a branch whose only leaf has another name (a leaf list of one
  // item, "E/D" under "Energy") has no leaf of the branch's name: ask the
  // branch for its leaves.
  return nullptr;
}

TTree::TTree(const qel_root_subset::TreeModel& model)
    : TNamed(model.name, model.title), entries_(model.entries), model_(&model) {
  for (const auto& branch : model.branches) {
    branches_.push_back(std::make_unique<TBranch>(*branch));
    branch_list_.Add(branches_.back().get());
  }
  index_branches(branch_list_, by_model_);
  // Each leaf's counter, once every leaf is known.
  std::map<const qel_root_subset::LeafModel*, TLeaf*> leaves;
  std::vector<TLeaf*> counted;
  add_leaves(branch_list_, leaves, counted);
  // A counter leaf that the tree's branches do not hold comes with its own branch.
  for (std::size_t i = 0; i < counted.size(); ++i) {
    const qel_root_subset::LeafModel* count = counted[i]->model().leaf_count;
    if (leaves.count(count) == 0) {
      detached_.push_back(std::make_unique<TBranch>(*count->branch));
      TObjArray one;
      one.Add(detached_.back().get());
      add_leaves(one, leaves, counted);
    }
    counted[i]->SetLeafCount(leaves.at(count));
  }
}
