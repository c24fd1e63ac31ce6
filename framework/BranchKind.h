#pragma once

#include <optional>
#include <string>
#include <vector>

#include "NumericType.h"

class TTree;

namespace qel {

// What a tree says about the branch a name stands for, asked through ROOT's
// interface for trees (GetLeaf, GetBranch, the list of branches, the leaf's
// class, type and length) without reading any entry: how a failed read is
// reported differs between ROOT versions, what the tree says does not.
struct LeafFacts {
  bool found = false;  // the tree has a leaf or a branch of that name
  std::string branch_class = "TBranch";
  int leaves = 1;        // leaves of the branch: more than one for a leaf list
  int sub_branches = 0;  // branches inside it, as in a split object
  bool has_leaf = false;
  std::string leaf_class;       // TLeafI, TLeafElement, ...
  std::string leaf_title;       // a member array's title holds its size: "fP[3]"
  bool is_string = false;       // a TLeafC, which also answers Char_t
  bool has_leaf_count = false;  // a variable-length array
  // Its counter is a split collection's (its branch holds the members of the
  // collection's elements).
  bool counted_by_collection = false;
  int len = 1;            // values per entry of a fixed-size leaf
  std::string type_name;  // TLeaf::GetTypeName()
  // The branches the name could stand for when it is not one branch's: more
  // than one branch of that name, or more than one member of split objects
  // with that short name ("fEnergy" of "event.fEnergy").
  std::vector<std::string> candidates;
};

LeafFacts leaf_facts(TTree& tree, const std::string& name);

// A branch that holds one number of a basic type per entry has `type`; any
// other has none, and `what` says what it is, to follow "branch 'x' is":
// "missing", "a string", "a leaf list", "a variable-length array", "an
// object", ... A member of a split object (a TBranchElement whose TLeafElement
// gives a basic type) is read like a branch of one leaf.
struct BranchKind {
  std::optional<NumericType> type;
  std::string what;
  bool ambiguous = false;  // the name stands for more than one branch
};

BranchKind branch_kind(const LeafFacts& facts);

}  // namespace qel
