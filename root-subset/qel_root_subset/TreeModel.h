#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qel_root_subset {

// A tree as its file describes it: its branches and their leaves. Read from a
// ROOT file's tree record or made from a text tree's description; TTree,
// TBranch and TLeaf hand it out under ROOT's names.

struct BranchModel;

// One leaf of a branch: the type and count of the values it holds per entry.
// Its class is ROOT's: TLeafB, TLeafS, TLeafI, TLeafL, TLeafF, TLeafD, TLeafO,
// TLeafC (string), TLeafElement (the leaf of a TBranchElement), or another
// class for leaves this subset cannot read (TLeafObject, ...).
struct LeafModel {
  std::string class_name;
  std::string name;
  std::string title;
  int len = 1;       // values per entry of a fixed-size leaf
  int len_type = 0;  // bytes per value
  bool is_unsigned = false;
  const LeafModel* leaf_count = nullptr;  // counter leaf of a variable-length array
  // A TLeafElement's type: a basic type's name, Double32_t, or the class or
  // container it holds.
  std::string element_type;
  const BranchModel* branch = nullptr;  // the branch that holds the leaf
};

// What a TBranchElement says of the data it holds: the class it is a part of
// (fClassName), the class whose member it is (fParentName), the class of a
// collection's elements (fClonesName), the member's index in its class's
// layout (fID; -1 or -2 for a whole object), how it is split (fType: 0 a
// member or a whole object, 1 or 2 a base class or a member object, 3 and 4 a
// TClonesArray or an STL collection, 31 and 41 a member of their elements)
// and the member's streamer type code (fStreamerType; -1 none).
struct BranchElement {
  std::string class_name;
  std::string parent_name;
  std::string clones_name;
  int id = -1;
  int type = 0;
  int streamer_type = -1;
  int class_version = 0;  // of class_name
};

// One branch: its class is ROOT's (TBranch for a branch made from a leaf list,
// TBranchElement for an object branch or one member of a split object, or
// another object branch class that this subset cannot read), its leaves and
// its sub-branches.
struct BranchModel {
  BranchModel(std::string class_name_, std::string name_, std::string title_)
      : class_name(std::move(class_name_)), name(std::move(name_)), title(std::move(title_)) {}
  BranchModel(const BranchModel&) = delete;
  BranchModel& operator=(const BranchModel&) = delete;

  LeafModel& add_leaf(LeafModel leaf) {
    leaf.branch = this;
    leaves.push_back(std::make_unique<LeafModel>(std::move(leaf)));
    return *leaves.back();
  }
  BranchModel& add_branch(std::unique_ptr<BranchModel> branch) {
    branches.push_back(std::move(branch));
    return *branches.back();
  }

  std::string class_name;
  std::string name;
  std::string title;
  BranchElement element;  // of a TBranchElement only (else the defaults)
  std::vector<std::unique_ptr<LeafModel>> leaves;
  std::vector<std::unique_ptr<BranchModel>> branches;
};

struct TreeModel {
  std::string name;
  std::string title;
  std::int64_t entries = 0;
  std::vector<std::unique_ptr<BranchModel>> branches;
};

// The branch or sub-branch named `name` exactly, the first in the tree's
// order; nullptr if none.
const BranchModel* find_branch(const TreeModel& tree, const std::string& name);

// find_branch(), or else the one member of a split object whose name ends in
// ".name" (a TBranchElement without sub-branches); nullptr if none, or if
// several members have that short name. TTree::GetBranch finds branches so.
const BranchModel* find_branch_or_member(const TreeModel& tree, const std::string& name);

}  // namespace qel_root_subset
