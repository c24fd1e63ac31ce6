#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "DrawAttributes.h"
#include "root-format/TypeCodes.h"

namespace root_writer {

// One member of a class as a streamer-info record describes it.
struct ElementSpec {
  enum class Kind {
    base,
    basic_type,
    basic_pointer,
    string,
    object,
    object_any,
    object_pointer,
    stl
  };
  Kind kind;
  std::string name;
  int type;                // streamer type code
  std::string type_name;   // "Int_t", "TObjArray", "TList*", "BASE" for a base class
  int size;                // bytes in memory
  int base_version = 0;    // a base class's version
  std::string count_name;  // a basic pointer's counter member
  std::string count_class;
  int count_version = 0;
  int stl_type = 0;        // an STL member's container (1: vector)
  int stl_value_type = 0;  // and the type code of what it holds
};

// The layout of one class version: the members in the order they are streamed.
struct ClassSpec {
  std::string name;
  int version;
  std::uint32_t checksum;
  std::vector<ElementSpec> elements;
};

// Streamer type codes of members.
namespace type_code = root_format::type_code;

// The members of class tables, one builder per kind of element.
namespace element {
// A base class of `version`; TObject and TNamed get their own type codes.
ElementSpec base(const std::string& name, int version, int size);
ElementSpec basic(const std::string& name, int type, const std::string& type_name, int size);
// A pointer to `count_name` values of `element_type` (a member of
// `count_class` version `count_version`).
ElementSpec basic_pointer(const std::string& name, int element_type, const std::string& type_name,
                          const std::string& count_name, const std::string& count_class,
                          int count_version);
ElementSpec tstring(const std::string& name);
ElementSpec object(const std::string& name, const std::string& type_name, int size);
ElementSpec object_any(const std::string& name, const std::string& type_name, int size);
// A pointer to a TObject-derived object: type_code::kObjectP, or
// kObjectNeverNull for one that is streamed in place.
ElementSpec object_pointer(const std::string& name, const std::string& type_name,
                           int type = type_code::kObjectP);
// An STL container member, `type_name` ("vector<pair<double,double> >") of
// container kind `stl_type` holding values of type code `value_type`.
ElementSpec stl(const std::string& name, const std::string& type_name, int stl_type, int value_type,
                int size);
// The elements of a class drawn as a named object (TTree, TGraph, TH1): its
// bases TNamed, TAttLine, TAttFill and TAttMarker, the attributes at
// `attribute_version`, then `members`. The sizes are the bases' bytes in
// memory.
std::vector<ElementSpec> drawable(std::vector<ElementSpec> members,
                                  int attribute_version = kAttributeVersion, int named_size = 64,
                                  int attribute_size = 16);
}  // namespace element

// TNamed and TObject, as ROOT 6 describes them.
std::vector<ClassSpec> core_classes();
// How a class table spells its members' type names: as their typedefs
// ("Color_t"), as Geant4's writer does, or resolved ("short"), as ROOT 6 does.
enum class TypeNames { typedefs, resolved };
struct AttributeChecksums {
  std::uint32_t line, fill, marker;
};
// TAttLine, TAttFill and TAttMarker at `version`, with their checksums at it.
std::vector<ClassSpec> attribute_classes(int version, AttributeChecksums checksums,
                                         TypeNames names);
// ROOT 6's: at kAttributeVersion, type names resolved.
std::vector<ClassSpec> attribute_classes();
// TList, TSeqCollection, TCollection and TObjArray: they have streamers of
// their own; their descriptions are what their members are, for readers that
// list them.
std::vector<ClassSpec> collection_classes();

// The streamer-info record's object: a TList of one TStreamerInfo per class.
// The buffer starts with `key_length` bytes left for the key header, since
// the tags inside count from the record's start.
ByteBuffer streamer_info_list(const std::vector<ClassSpec>& classes, std::size_t key_length);

}  // namespace root_writer
