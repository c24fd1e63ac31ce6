#include "qel_root_subset/LeafTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qel_root_subset::type_letter_of_leaf_class;
using qel_root_subset::type_name_of_leaf_class;

struct LeafClassCase {
  const char* leaf_class;
  bool is_unsigned;
  char letter;
  const char* type_name;
};

TEST(LeafTypes, TellTheLetterOfALeafClassByItsSignWhereTheClassHasTwo) {
  // The integer classes hold a signed and an unsigned type; the others one
  // type, whatever their leaf says of its sign.
  const LeafClassCase cases[] = {
      {"TLeafB", false, 'B', "Char_t"},   {"TLeafB", true, 'b', "UChar_t"},
      {"TLeafS", false, 'S', "Short_t"},  {"TLeafS", true, 's', "UShort_t"},
      {"TLeafI", false, 'I', "Int_t"},    {"TLeafI", true, 'i', "UInt_t"},
      {"TLeafL", false, 'L', "Long64_t"}, {"TLeafL", true, 'l', "ULong64_t"},
      {"TLeafF", false, 'F', "Float_t"},  {"TLeafF", true, 'F', "Float_t"},
      {"TLeafD", false, 'D', "Double_t"}, {"TLeafD", true, 'D', "Double_t"},
      {"TLeafO", false, 'O', "Bool_t"},   {"TLeafO", true, 'O', "Bool_t"},
      {"TLeafC", false, 'C', "Char_t"},   {"TLeafC", true, 'C', "Char_t"},
      {"TLeafElement", false, 0, ""},     {"TLeafElement", true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.leaf_class) + (c.is_unsigned ? " unsigned" : " signed"));
    EXPECT_EQ(type_letter_of_leaf_class(c.leaf_class, c.is_unsigned), c.letter);
    EXPECT_STREQ(type_name_of_leaf_class(c.leaf_class, c.is_unsigned), c.type_name);
  }
}

}  // namespace
