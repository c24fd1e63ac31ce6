#pragma once

#include <optional>
#include <string>

#include "NumericType.h"

class TTree;

namespace qel {

// What a tree says about the branch a name stands for, asked through ROOT's
// interface for trees (GetLeaf, GetBranch, the leaf's type and length) without
// reading any entry: how a failed read is reported differs between ROOT
// versions, what the tree says does not.
struct LeafFacts {
  bool found = false;  // the tree has a leaf or a branch of that name
  std::string branch_class = "TBranch";
  int leaves = 1;        // leaves of the branch: more than one for a leaf list
  int sub_branches = 0;  // branches inside it, as in a split object
  bool has_leaf = false;
  bool is_string = false;       // a TLeafC, which also answers Char_t
  bool has_leaf_count = false;  // a variable-length array
  int len = 1;                  // values per entry of a fixed-size leaf
  std::string type_name;        // TLeaf::GetTypeName()
};

LeafFacts leaf_facts(TTree& tree, const std::string& name);

// A branch that holds one number of a basic type per entry has `type`; any
// other has none, and `what` says what it is, to follow "branch 'x' is":
// "missing", "a string", "a leaf list", "a variable-length array", ...
struct BranchKind {
  std::optional<NumericType> type;
  std::string what;
};

BranchKind branch_kind(const LeafFacts& facts);

}  // namespace qel
