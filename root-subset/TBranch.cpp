#include "TBranch.h"

#include <cstring>

TBranch::TBranch(std::string class_name, std::string name, std::string title)
    : TNamed(std::move(name), std::move(title)), class_name_(std::move(class_name)) {}

TLeaf* TBranch::FindLeaf(const char* name) {
  for (const auto& leaf : leaves_) {
    if (std::strcmp(leaf->GetName(), name) == 0) return leaf.get();
  }
  return nullptr;
}

TLeaf* TBranch::AddLeaf(TLeaf::Description description) {
  leaves_.push_back(std::make_unique<TLeaf>(std::move(description), this));
  leaf_list_.Add(leaves_.back().get());
  return leaves_.back().get();
}

TBranch* TBranch::AddBranch(std::unique_ptr<TBranch> branch) {
  branches_.push_back(std::move(branch));
  branch_list_.Add(branches_.back().get());
  return branches_.back().get();
}
