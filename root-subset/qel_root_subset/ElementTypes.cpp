#include "qel_root_subset/ElementTypes.h"

#include "TBranch.h"
#include "root-format/RowLookup.h"

namespace qel_root_subset {

namespace {

struct BasicCode {
  int code;
  char letter;
  const char* type_name;
};

// The streamer type codes of basic members. A Long_t or ULong_t is written in
// 8 bytes; Double32_t and Float16_t are packed in a way their member's title
// sets.
constexpr BasicCode kBasicCodes[] = {
    {1, 'B', "Char_t"},   {2, 'S', "Short_t"},   {3, 'I', "Int_t"},      {4, 'G', "Long_t"},
    {5, 'F', "Float_t"},  {6, 'I', "Int_t"},     {8, 'D', "Double_t"},   {9, 0, "Double32_t"},
    {11, 'b', "UChar_t"}, {12, 's', "UShort_t"}, {13, 'i', "UInt_t"},    {14, 'g', "ULong_t"},
    {15, 'i', "UInt_t"},  {16, 'L', "Long64_t"}, {17, 'l', "ULong64_t"}, {18, 'O', "Bool_t"},
    {19, 0, "Float16_t"},
};

// Codes of members that are not basic values.
constexpr int kArrayOffset = 20;    // a fixed-size array of a basic type
constexpr int kPointerOffset = 40;  // an array counted by another member
constexpr int kObjectCodes = 61;    // 61 .. 69: objects, pointers to them, TString, TObject
constexpr int kTString = 65;
constexpr int kStlCodes = 300;               // 300 and up: STL containers and strings
constexpr int kDouble32 = 9, kFloat16 = 19;  // packed floats

const BasicCode* basic_code(int code) {
  return find_row(kBasicCodes, &BasicCode::code, code);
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
  const BasicCode* basic = basic_code(code);
  return basic != nullptr ? basic->letter : 0;
}

const char* element_basic_type_name(int code) {
  if (code > kArrayOffset && code < kPointerOffset) code -= kArrayOffset;
  const BasicCode* basic = basic_code(code);
  return basic != nullptr ? basic->type_name : "";
}

bool is_single_value_element(const TBranch& branch, std::string* kind) {
  const auto say = [&](std::string what) {
    if (kind != nullptr) *kind = std::move(what);
    return false;
  };
  const TBranch::Element& e = branch.GetElement();
  const int code = e.streamer_type;
  // Each entry of a member of a collection's elements holds one value per element.
  if (e.type == kClonesMember || e.type == kCollectionMember)
    return say("a member of a split collection's elements");
  if (e.type != kMemberOrObject || e.id < 0 || branch.GetListOfBranches()->GetEntries() > 0) {
    const bool container = e.type == kStlCollection || is_container_name(e.class_name) ||
                           is_container_name(e.clones_name);
    if (e.type == kClonesArray) return say("a TClonesArray");
    return say(e.id < 0 && container ? "an STL container" : "an object");
  }
  if (code > kArrayOffset && code < kPointerOffset) return say("a fixed-size array");
  if (code > kPointerOffset && code < kObjectCodes) return say("a variable-length array");
  if (code == kTString) return say("a string");
  if (code >= kStlCodes) return say("an STL container");
  if (code == kDouble32 || code == kFloat16)
    return say(std::string("a packed float (") + element_basic_type_name(code) + ")");
  if (branch.GetNleaves() != 1) return say("a leaf list");
  const BasicCode* basic = basic_code(code);
  if (basic == nullptr || basic->letter == 0) return say("an object");
  if (kind != nullptr) kind->clear();
  return true;
}

}  // namespace qel_root_subset
