#include "qel_root_subset/LeafTypes.h"

#include "qel_root_subset/ElementTypes.h"
#include "qel_root_subset/TreeModel.h"
#include "root-format/BasicTypes.h"

namespace qel_root_subset {

namespace {

using root_format::basic_type_of_letter;
using root_format::BasicType;
using root_format::kBasicTypes;

}  // namespace

char type_letter_of_leaf_class(const std::string& leaf_class, bool is_unsigned) {
  // The signed and unsigned letters of an integer type share a class; a class
  // of one letter (F, D, O, C) gives it whatever the leaf says of its sign.
  char only = 0;
  if (leaf_class.empty()) return 0;
  for (const BasicType& info : kBasicTypes) {
    if (leaf_class != info.leaf_class) continue;
    const bool unsigned_letter = info.letter >= 'a' && info.letter <= 'z';
    if (unsigned_letter == is_unsigned) return info.letter;
    if (only == 0) only = info.letter;
  }
  return only;
}

const char* type_name_of_leaf_class(const std::string& leaf_class, bool is_unsigned) {
  // Packed floats have no letter of their own here: no reader reads them.
  if (leaf_class == "TLeafF16") return "Float16_t";
  if (leaf_class == "TLeafD32") return "Double32_t";
  // Long_t and ULong_t share TLeafG, which no letter of a leaf list is read as.
  if (leaf_class == "TLeafG") return is_unsigned ? "ULong_t" : "Long_t";
  const BasicType* info = basic_type_of_letter(type_letter_of_leaf_class(leaf_class, is_unsigned));
  return info != nullptr ? info->type_name : "";
}

const char* leaf_class_of_letter(char letter) {
  const BasicType* info = basic_type_of_letter(letter);
  return info != nullptr ? info->leaf_class : "";
}

const char* type_name_of_letter(char letter) {
  const BasicType* info = basic_type_of_letter(letter);
  return info != nullptr ? info->type_name : "";
}

int value_size_of_letter(char letter) {
  const BasicType* info = basic_type_of_letter(letter);
  return info != nullptr ? info->size : 0;
}

char type_letter_of_leaf(const LeafModel& leaf) {
  const BranchModel* branch = leaf.branch;
  if (branch != nullptr && branch->class_name == "TBranchElement")
    return element_type_letter(branch->element.streamer_type);
  return type_letter_of_leaf_class(leaf.class_name, leaf.is_unsigned);
}

bool is_single_value_leaf(const LeafModel& leaf, std::string* kind) {
  const auto say = [&](const char* what) {
    if (kind != nullptr) *kind = what;
    return false;
  };
  const BranchModel* branch = leaf.branch;
  if (branch != nullptr && branch->class_name == "TBranchElement")
    return is_single_value_element(*branch, kind);
  if (branch != nullptr && branch->class_name != "TBranch") return say("an object branch");
  if (branch != nullptr && branch->leaves.size() > 1) return say("a leaf list");
  if (branch != nullptr && !branch->branches.empty()) return say("a branch with sub-branches");
  if (leaf.class_name == "TLeafC") return say("a string");
  if (leaf.leaf_count != nullptr) return say("a variable-length array");
  if (leaf.len > 1) return say("a fixed-size array");
  const char letter = type_letter_of_leaf(leaf);
  if (letter == 0) {
    if (kind != nullptr) *kind = "a leaf of class " + leaf.class_name;
    return false;
  }
  if (kind != nullptr) kind->clear();
  return true;
}

}  // namespace qel_root_subset
