#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace root_writer {

// The basic types a flat branch can hold, by ROOT's leaf-list letters.
enum class LeafType : char {
  char8 = 'B',
  uchar8 = 'b',
  short16 = 'S',
  ushort16 = 's',
  int32 = 'I',
  uint32 = 'i',
  long64 = 'L',
  ulong64 = 'l',
  float32 = 'F',
  double64 = 'D',
  boolean = 'O',
};

// What the tree and its streamer-info record say about one leaf type.
struct LeafTypeInfo {
  const char* leaf_class;  // TLeafB, TLeafS, ...
  int bytes;               // on file, per value
  bool is_unsigned;
  const char* type_name;  // the leaf class's fMinimum/fMaximum type (char, ...)
  int type_code;          // streamer type code of that member type
};

const LeafTypeInfo& leaf_type_info(LeafType type);
std::optional<LeafType> leaf_type_of_letter(char letter);
constexpr char letter_of(LeafType type) {
  return static_cast<char>(type);
}

}  // namespace root_writer
