#include "qel_root_subset/TreeModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TTree.h"

using qel_root_subset::BranchModel;
using qel_root_subset::TreeModel;

namespace {

std::unique_ptr<BranchModel> element(const std::string& name) {
  return std::make_unique<BranchModel>("TBranchElement", name, name);
}

// A leaf-list branch, a split object whose member "pos" is split again, a
// second split object, and a leaf-list branch with a dot in its name.
TreeModel split_tree() {
  TreeModel tree;
  tree.name = "T";
  tree.branches.push_back(std::make_unique<BranchModel>("TBranch", "n", "n/I"));
  BranchModel& evt = *tree.branches.emplace_back(element("evt"));
  evt.add_branch(element("evt.e"));
  evt.add_branch(element("evt.t"));
  BranchModel& pos = evt.add_branch(element("evt.pos"));
  pos.add_branch(element("evt.pos.x"));
  pos.add_branch(element("evt.pos.t"));
  tree.branches.emplace_back(element("other"))->add_branch(element("other.x"));
  tree.branches.push_back(std::make_unique<BranchModel>("TBranch", "list.y", "y/D"));
  return tree;
}

}  // namespace

TEST(TreeModel, FindsABranchByItsNameOrASplitMemberByItsOwnNameWhenNoOtherHasIt) {
  const TreeModel tree = split_tree();
  TTree facade(tree);
  struct Case {
    const char* name;
    const char* found;  // nullptr: none
  };
  const Case cases[] = {
      {"n", "n"},           {"evt.e", "evt.e"}, {"evt.pos.x", "evt.pos.x"}, {"evt.pos", "evt.pos"},
      {"e", "evt.e"},    // the one member of that short name
      {"t", nullptr},    // evt.t and evt.pos.t
      {"x", nullptr},    // evt.pos.x and other.x
      {"pos", nullptr},  // split again: no member itself
      {"y", nullptr},    // a leaf-list branch is no member of an object
      {"missing", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BranchModel* found = qel_root_subset::find_branch_or_member(tree, c.name);
    TBranch* branch = facade.GetBranch(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(branch, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, c.found);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(&branch->model(), found);
  }
}
