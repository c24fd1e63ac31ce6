/*
 * Builds a branch's leaves and, recursively, its sub-branches from the model.
 */
#include "TBranch.h"

#include <cstring>

TBranch::TBranch(const qel_root_subset::BranchModel& model)
    : TNamed(model.name, model.title), model_(model) {
  for (const auto& leaf : model.leaves) {
    leaves_.push_back(std::make_unique<TLeaf>(*leaf, this));
    // The list gets a bare pointer; leaves_ owns the leaf, whose address stays fixed as the vector
    // grows.
    leaf_list_.Add(leaves_.back().get());
  }
  for (const auto& branch : model.branches) {
    branches_.push_back(std::make_unique<TBranch>(*branch));
    branch_list_.Add(branches_.back().get());
  }
}

TLeaf* TBranch::FindLeaf(const char* name) {
  // Leaves of sub-branches are not searched.
  for (const auto& leaf : leaves_) {
    if (std::strcmp(leaf->GetName(), name) == 0) return leaf.get();
  }
  return nullptr;
}
