/*
 * Checks the two ways a leaf's type is told: from its leaf class name and sign flag, and, for a
 * TLeafElement, from the numbers its branch carries. Both tests walk a table and read no file. The
 * second builds a BranchModel in memory for each row, adds one leaf to it, and asks
 * is_single_value_leaf before type_letter_of_leaf. In both tables a letter of 0 stands for a leaf
 * that has none.
 */
#include "qel_root_subset/LeafTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qel_root_subset/TreeModel.h"

namespace {

using qel_root_subset::BranchModel;
using qel_root_subset::is_single_value_leaf;
using qel_root_subset::LeafModel;
using qel_root_subset::type_letter_of_leaf;
using qel_root_subset::type_letter_of_leaf_class;
using qel_root_subset::type_name_of_leaf_class;

// An empty type_name is itself an expected answer and is compared like the others, as for
// TLeafElement, whose class alone does not tell its type.
struct LeafClassCase {
  const char* leaf_class;
  bool is_unsigned;
  char letter;
  const char* type_name;
};

TEST(LeafTypes, TellTheLetterOfALeafClassByItsSignWhereTheClassHasTwo) {
  // The integer classes hold a signed and an unsigned type; the others one
  // type, whatever their leaf says of its sign. Packed floats and Long_t
  // leaves are named, as ROOT names them, but have no letter: no column of a
  // leaf list reads them.
  const LeafClassCase cases[] = {
      {"TLeafB", false, 'B', "Char_t"},    {"TLeafB", true, 'b', "UChar_t"},
      {"TLeafS", false, 'S', "Short_t"},   {"TLeafS", true, 's', "UShort_t"},
      {"TLeafI", false, 'I', "Int_t"},     {"TLeafI", true, 'i', "UInt_t"},
      {"TLeafL", false, 'L', "Long64_t"},  {"TLeafL", true, 'l', "ULong64_t"},
      {"TLeafF", false, 'F', "Float_t"},   {"TLeafF", true, 'F', "Float_t"},
      {"TLeafD", false, 'D', "Double_t"},  {"TLeafD", true, 'D', "Double_t"},
      {"TLeafO", false, 'O', "Bool_t"},    {"TLeafO", true, 'O', "Bool_t"},
      {"TLeafC", false, 'C', "Char_t"},    {"TLeafC", true, 'C', "Char_t"},
      {"TLeafElement", false, 0, ""},      {"TLeafElement", true, 0, ""},
      {"TLeafF16", false, 0, "Float16_t"}, {"TLeafD32", false, 0, "Double32_t"},
      {"TLeafG", false, 0, "Long_t"},      {"TLeafG", true, 0, "ULong_t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.leaf_class) + (c.is_unsigned ? " unsigned" : " signed"));
    EXPECT_EQ(type_letter_of_leaf_class(c.leaf_class, c.is_unsigned), c.letter);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(type_name_of_leaf_class(c.leaf_class, c.is_unsigned), c.type_name);
  }
}

// Members of split objects as the corpus's files describe them (fType,
// fID, fStreamerType of their TBranchElement): those of one basic value per
// entry are read, every other kind is refused by name.
TEST(LeafTypes, TellSplitMembersOfOneBasicValueFromEveryOtherKind) {
  struct Case {
    const char* what;
    int type;
    int id;
    // An array's number is its element's plus 20 when the size is fixed and plus 40 when it is
    // counted, so Int_t, 3, gives the 23 and 43 of the array rows.
    int streamer_type;
    const char* class_name;
    bool with_sub_branch;
    char letter;       // 0: refused
    const char* kind;  // why
  };
  // The streamer type alone does not decide: the collection member has 3, as the Int_t row does,
  // yet is refused for its type 41. The split object and the whole vector share type 0 and
  // streamer type -1, and differ in id, class name and sub-branch.
  const Case cases[] = {
      {"Int_t", 0, 1, 3, "TWhatever", false, 'I', ""},
      {"Double_t", 0, 0, 8, "TWhatever", false, 'D', ""},
      {"UChar_t", 0, 3, 11, "S", false, 'b', ""},
      {"Bool_t", 0, 4, 18, "S", false, 'O', ""},
      {"counter", 0, 2, 6, "S", false, 'I', ""},
      {"fBits", 0, 1, 15, "TObject", false, 'i', ""},
      {"ULong_t", 0, 5, 14, "S", false, 'g', ""},
      {"ULong64_t", 0, 5, 17, "S", false, 'l', ""},
      {"Double32_t", 0, 2, 9, "S", false, 0, "a packed float (Double32_t)"},
      {"Float16_t", 0, 2, 19, "S", false, 0, "a packed float (Float16_t)"},
      {"fixed array", 0, 2, 23, "S", false, 0, "a fixed-size array"},
      {"counted array", 0, 2, 43, "S", false, 0, "a variable-length array"},
      {"TString", 0, 2, 65, "S", false, 0, "a string"},
      {"member object", 0, 2, 61, "S", false, 0, "an object"},
      {"STL member", 0, 2, 300, "S", false, 0, "an STL container"},
      {"collection member", 41, 0, 3, "mu2e::TrkInfo", false, 0,
       "a member of a split collection's elements"},
      {"TClonesArray member", 31, 0, 5, "THit", false, 0,
       "a member of a split collection's elements"},
      {"split object", 0, -2, -1, "TWhatever", true, 0, "an object"},
      {"base class", 1, 0, 0, "TBase", true, 0, "an object"},
      {"whole vector", 0, -1, -1, "vector<float>", false, 0, "an STL container"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BranchModel branch("TBranchElement", "event.x", "event.x");
    branch.element.class_name = c.class_name;
    branch.element.type = c.type;
    branch.element.id = c.id;
    branch.element.streamer_type = c.streamer_type;
    LeafModel d;
    d.class_name = "TLeafElement";
    d.name = "event.x";
    // The checks need the leaf add_leaf returns, not `d`: the element numbers are set on the
    // branch, and `d` has no tie to it.
    const LeafModel& leaf = branch.add_leaf(d);
    if (c.with_sub_branch)
      branch.add_branch(std::make_unique<BranchModel>("TBranchElement", "event.y", ""));
    // Starts as neither an expected kind nor empty, so a call that leaves the string untouched
    // fails, also for accepted leaves, where it must come back empty.
    std::string kind = "unset";
    EXPECT_EQ(is_single_value_leaf(leaf, &kind), c.letter != 0);
    EXPECT_EQ(kind, c.kind);
    // For a refused leaf, what type_letter_of_leaf returns is left open here.
    if (c.letter != 0) {
      EXPECT_EQ(type_letter_of_leaf(leaf), c.letter);
    }
  }
}

}  // namespace
