#include "qel_root_subset/ElementTypes.h"

#include "qel_root_subset/TreeModel.h"
#include "root-format/BasicTypes.h"

namespace qel_root_subset {

namespace {

using namespace root_format::type_code;
using root_format::BasicType;

// The basic type of a member of streamer type `code`: a counter is an Int_t,
// TObject's bits a UInt_t. Double32_t and Float16_t are packed in a way their
// member's title sets, and have none.
const BasicType* basic_type_of_member(int code) {
  if (code == kCounter) code = kInt;
  if (code == kBits) code = kUInt;
  return root_format::basic_type_of_code(code);
}

bool is_container_name(const std::string& name) {
  for (const char* prefix :
       {"vector<", "list<", "deque<", "map<", "multimap<", "set<", "multiset<", "unordered_map<",
        "unordered_set<", "array<", "bitset<", "std::", "string"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

char element_type_letter(int code) {
  const BasicType* basic = basic_type_of_member(code);
  return basic != nullptr ? basic->letter : 0;
}

const char* element_basic_type_name(int code) {
  if (code > kOffsetL && code < kOffsetP) code -= kOffsetL;
  if (code == kDouble32) return "Double32_t";
  if (code == kFloat16) return "Float16_t";
  const BasicType* basic = basic_type_of_member(code);
  return basic != nullptr ? basic->type_name : "";
}

bool is_single_value_element(const BranchModel& branch, std::string* kind) {
  const auto say = [&](std::string what) {
    if (kind != nullptr) *kind = std::move(what);
    return false;
  };
  const BranchElement& e = branch.element;
  const int code = e.streamer_type;
  // Each entry of a member of a collection's elements holds one value per element.
  if (e.type == kClonesMember || e.type == kCollectionMember)
    return say("a member of a split collection's elements");
  if (e.type != kMemberOrObject || e.id < 0 || !branch.branches.empty()) {
    const bool container = e.type == kStlCollection || is_container_name(e.class_name) ||
                           is_container_name(e.clones_name);
    if (e.type == kClonesArray) return say("a TClonesArray");
    return say(e.id < 0 && container ? "an STL container" : "an object");
  }
  if (code > kOffsetL && code < kOffsetP) return say("a fixed-size array");
  if (code > kOffsetP && code < kObject) return say("a variable-length array");
  if (code == kTString) return say("a string");
  if (code >= kSTL) return say("an STL container");
  if (code == kDouble32 || code == kFloat16)
    return say(std::string("a packed float (") + element_basic_type_name(code) + ")");
  if (branch.leaves.size() != 1) return say("a leaf list");
  if (basic_type_of_member(code) == nullptr) return say("an object");
  if (kind != nullptr) kind->clear();
  return true;
}

}  // namespace qel_root_subset
