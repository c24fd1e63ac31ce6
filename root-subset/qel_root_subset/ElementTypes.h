#pragma once

#include <string>

namespace qel_root_subset {

struct BranchModel;

// The members of split objects (TBranchElement branches), told apart by what
// their branch says: which of them hold one value of a basic type per entry,
// and what the others hold.

// What a TBranchElement's fType says it holds.
enum ElementSplit {
  kMemberOrObject = 0,     // one member, or a whole object (fID -1 or -2)
  kBaseClass = 1,          // a base class, split into its members
  kMemberObject = 2,       // a member object, split into its members
  kClonesArray = 3,        // a TClonesArray: its leaf counts the elements
  kStlCollection = 4,      // an STL collection: its leaf counts the elements
  kClonesMember = 31,      // a member of a TClonesArray's elements
  kCollectionMember = 41,  // a member of an STL collection's elements
};

// The type letter (LeafTypes.h) of a member of streamer type `code`, or 0 for
// a code without one: Double32_t and Float16_t (packed), objects, arrays,
// containers.
char element_type_letter(int code);
// ROOT's name of a basic streamer type, or of the base type of a fixed-size
// array of one (code + 20); "" for other codes.
const char* element_basic_type_name(int code);

// Whether TBranchElement `branch` is one member of a split object holding one
// value of a basic type per entry; when not, `kind` says what it is ("an
// object", "an STL container", "a fixed-size array", ...).
bool is_single_value_element(const BranchModel& branch, std::string* kind = nullptr);

}  // namespace qel_root_subset
