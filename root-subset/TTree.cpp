#include "TTree.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

TBranch* find_branch(TObjArray& branches, const char* name) {
  for (Int_t i = 0; i < branches.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches.At(i));
    if (std::strcmp(branch->GetName(), name) == 0) return branch;
    if (TBranch* inner = find_branch(*branch->GetListOfBranches(), name)) return inner;
  }
  return nullptr;
}

// The part of a split member's name after its object's: "fEnergy" of
// "event.fEnergy"; "" for a branch that is no member of a split object.
std::string short_name(TBranch& branch) {
  if (std::strcmp(branch.ClassName(), "TBranchElement") != 0) return "";
  if (branch.GetListOfBranches()->GetEntries() > 0) return "";
  const std::string name = branch.GetName();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// The split members whose short name is `name`.
void find_short(TObjArray& branches, const std::string& name, std::vector<TBranch*>& found) {
  for (Int_t i = 0; i < branches.GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches.At(i));
    if (short_name(*branch) == name) found.push_back(branch);
    find_short(*branch->GetListOfBranches(), name, found);
  }
}

}  // namespace

TTree::TTree(std::string name, std::string title, Long64_t entries)
    : TNamed(std::move(name), std::move(title)), entries_(entries) {}

TBranch* TTree::GetBranch(const char* name) {
  if (name == nullptr) return nullptr;
  if (TBranch* branch = find_branch(branch_list_, name)) return branch;
  // A member of a split object by its own name, when no other has it.
  std::vector<TBranch*> found;
  find_short(branch_list_, name, found);
  return found.size() == 1 ? found.front() : nullptr;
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

TBranch* TTree::AddBranch(std::unique_ptr<TBranch> branch) {
  branches_.push_back(std::move(branch));
  branch_list_.Add(branches_.back().get());
  return branches_.back().get();
}
