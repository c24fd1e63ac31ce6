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

// The part of a split member's name after its object's: "fEnergy" of
// "event.fEnergy"; "" for a branch that is no member of a split object.
std::string short_name(const BranchModel& branch) {
  if (branch.class_name != "TBranchElement" || !branch.branches.empty()) return "";
  const auto dot = branch.name.rfind('.');
  return dot == std::string::npos ? "" : branch.name.substr(dot + 1);
}

// The split members whose short name is `name`.
void find_short(const std::vector<std::unique_ptr<BranchModel>>& branches, const std::string& name,
                std::vector<const BranchModel*>& found) {
  for (const auto& branch : branches) {
    if (short_name(*branch) == name) found.push_back(branch.get());
    find_short(branch->branches, name, found);
  }
}

}  // namespace

const BranchModel* find_branch(const TreeModel& tree, const std::string& name) {
  return find_in(tree.branches, name);
}

const BranchModel* find_branch_or_member(const TreeModel& tree, const std::string& name) {
  if (const BranchModel* branch = find_branch(tree, name)) return branch;
  // A member of a split object by its own name, when no other has it.
  std::vector<const BranchModel*> found;
  find_short(tree.branches, name, found);
  return found.size() == 1 ? found.front() : nullptr;
}

}  // namespace qel_root_subset
