#include "qel_root_subset/TreeModel.h"

namespace qel_root_subset {

namespace {

const BranchModel* find_in(const std::vector<std::unique_ptr<BranchModel>>& branches,
                           const std::string& name) {
  for (const auto& branch : branches) {
    if (branch->name == name) return branch.get();
    if (const BranchModel* inner = find_in(branch->branches, name)) return inner;
  }
  return nullptr;
}

}  // namespace

const BranchModel* find_branch(const TreeModel& tree, const std::string& name) {
  return find_in(tree.branches, name);
}

}  // namespace qel_root_subset
