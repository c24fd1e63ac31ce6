#pragma once

#include <string>
#include <vector>

namespace qel_root_subset {

// How one member of a streamer-element class is stored.
enum class ElementField { int32, float64, tstring, max_index };

// A member a streamer-element class adds to its base, in the class versions
// from `since` to `until` (0: every later version).
struct ElementMember {
  const char* owner;
  const char* name;
  ElementField field;
  int since = 0;
  int until = 0;
};

// A streamer-element class (TStreamerBasicType, TStreamerSTLstring, ...), the
// class it derives from, and the members it adds after that base's part.
struct ElementClass {
  const char* name;
  const char* base;
  std::vector<const ElementMember*> members;
};

// The element class of `name` with the members it adds; nullptr for a class
// that is not a streamer element.
const ElementClass* element_class(const std::string& name);

}  // namespace qel_root_subset
