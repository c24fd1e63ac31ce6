#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "LeafType.h"

namespace root_writer {

// One member of a class as a streamer-info record describes it.
struct ElementSpec {
  enum class Kind { base, basic_type, basic_pointer, string, object, object_any, object_pointer };
  Kind kind;
  std::string name;
  int type;                // streamer type code
  std::string type_name;   // "Int_t", "TObjArray", "TList*", "BASE" for a base class
  int size;                // bytes in memory
  int base_version = 0;    // a base class's version
  std::string count_name;  // a basic pointer's counter member
  std::string count_class;
  int count_version = 0;
};

// The layout of one class version: the members in the order they are streamed.
struct ClassSpec {
  std::string name;
  int version;
  std::uint32_t checksum;
  std::vector<ElementSpec> elements;
};

// Every class a flat tree of `leaf_types` streams (the tree, its branches,
// their leaves and base classes), and the collections that hold them.
std::vector<ClassSpec> classes_of_flat_tree(const std::vector<LeafType>& leaf_types);

// The streamer-info record's object: a TList of one TStreamerInfo per class.
// The buffer starts with `key_length` bytes left for the key header, since
// the tags inside count from the record's start.
ByteBuffer streamer_info_list(const std::vector<ClassSpec>& classes, std::size_t key_length);

}  // namespace root_writer
