#include "root-io/streaming/StreamerElementClasses.h"

#include <map>

namespace qel_root_subset {

namespace {

// Every streamer-element class ROOT writes and the class it derives from. Each
// class's part of an element is its own byte count and version, its base's
// part, then its members; TStreamerSTLstring thus carries three parts before
// the TNamed.
constexpr struct {
  const char* name;
  const char* base;
} kClasses[] = {
    {"TStreamerElement", "TNamed"},
    {"TStreamerBase", "TStreamerElement"},
    {"TStreamerBasicType", "TStreamerElement"},
    {"TStreamerBasicPointer", "TStreamerElement"},
    {"TStreamerLoop", "TStreamerElement"},
    {"TStreamerObject", "TStreamerElement"},
    {"TStreamerObjectPointer", "TStreamerElement"},
    {"TStreamerObjectAny", "TStreamerElement"},
    {"TStreamerObjectAnyPointer", "TStreamerElement"},
    {"TStreamerString", "TStreamerElement"},
    {"TStreamerSTL", "TStreamerElement"},
    {"TStreamerSTLstring", "TStreamerSTL"},
    {"TStreamerArtificial", "TStreamerElement"},
};

// The members each class adds, in the order they are stored. What follows
// them in a part (members of later versions) is skipped by its byte count.
const ElementMember kMembers[] = {
    {"TStreamerElement", "fType", ElementField::int32},
    {"TStreamerElement", "fSize", ElementField::int32},
    {"TStreamerElement", "fArrayLength", ElementField::int32},
    {"TStreamerElement", "fArrayDim", ElementField::int32},
    // A count and as many values in version 1, five values after.
    {"TStreamerElement", "fMaxIndex", ElementField::max_index},
    {"TStreamerElement", "fTypeName", ElementField::tstring},
    // Version 3 stores a packed float's range; later ones take it from the title.
    {"TStreamerElement", "fXmin", ElementField::float64, 3, 3},
    {"TStreamerElement", "fXmax", ElementField::float64, 3, 3},
    {"TStreamerElement", "fFactor", ElementField::float64, 3, 3},
    {"TStreamerBase", "fBaseVersion", ElementField::int32, 3},
    {"TStreamerBasicPointer", "fCountVersion", ElementField::int32},
    {"TStreamerBasicPointer", "fCountName", ElementField::tstring},
    {"TStreamerBasicPointer", "fCountClass", ElementField::tstring},
    {"TStreamerLoop", "fCountVersion", ElementField::int32},
    {"TStreamerLoop", "fCountName", ElementField::tstring},
    {"TStreamerLoop", "fCountClass", ElementField::tstring},
    {"TStreamerSTL", "fSTLtype", ElementField::int32},
    {"TStreamerSTL", "fCtype", ElementField::int32},
};

std::map<std::string, ElementClass> make_classes() {
  std::map<std::string, ElementClass> classes;
  for (const auto& c : kClasses) classes[c.name] = ElementClass{c.name, c.base, {}};
  for (const auto& m : kMembers) classes.at(m.owner).members.push_back(&m);
  return classes;
}

}  // namespace

const ElementClass* element_class(const std::string& name) {
  static const std::map<std::string, ElementClass> classes = make_classes();
  const auto found = classes.find(name);
  return found == classes.end() ? nullptr : &found->second;
}

}  // namespace qel_root_subset
