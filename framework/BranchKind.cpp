#include "BranchKind.h"

#include <TBranch.h>
#include <TLeaf.h>
#include <TTree.h>

namespace qel {

LeafFacts leaf_facts(TTree& tree, const std::string& name) {
  LeafFacts facts;
  TLeaf* leaf = tree.GetLeaf(name.c_str());
  // A leaf list has no leaf of the branch's own name; the branch still exists.
  TBranch* branch = leaf != nullptr ? leaf->GetBranch() : tree.GetBranch(name.c_str());
  if (leaf == nullptr && branch == nullptr) return facts;
  facts.found = true;
  if (branch != nullptr) {
    facts.branch_class = branch->ClassName();
    facts.leaves = branch->GetNleaves();
    facts.sub_branches = branch->GetListOfBranches()->GetEntries();
  }
  if (leaf != nullptr) {
    facts.has_leaf = true;
    facts.is_string = leaf->InheritsFrom("TLeafC");
    facts.has_leaf_count = leaf->GetLeafCount() != nullptr;
    facts.len = leaf->GetLen();
    facts.type_name = leaf->GetTypeName();
  }
  return facts;
}

BranchKind branch_kind(const LeafFacts& facts) {
  // Most telling first: a branch of objects also has leaves, with type names
  // of their own, and a string leaf answers Char_t like a one-byte number.
  if (!facts.found) return {std::nullopt, "missing"};
  if (facts.branch_class != "TBranch") return {std::nullopt, "an object branch"};
  if (facts.sub_branches > 0) return {std::nullopt, "a branch with sub-branches"};
  if (facts.leaves > 1) return {std::nullopt, "a leaf list"};
  if (!facts.has_leaf) return {std::nullopt, "a branch without leaves"};
  if (facts.is_string) return {std::nullopt, "a string"};
  if (facts.has_leaf_count) return {std::nullopt, "a variable-length array"};
  if (facts.len != 1) return {std::nullopt, "a fixed-size array"};
  if (const auto type = numeric_type_named(facts.type_name)) return {type, ""};
  return {std::nullopt, "of type '" + facts.type_name + "', not a number"};
}

}  // namespace qel
