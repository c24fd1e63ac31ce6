#include "LeafType.h"

#include "root-format/BasicTypes.h"

namespace root_writer {

namespace {

struct KnownLeafType {
  LeafType type;
  LeafTypeInfo info;
};

// What the tree says of `type`: its basic type's leaf class and size; the
// unsigned letters share their signed sibling's leaf class and member type.
constexpr KnownLeafType known(LeafType type) {
  const char letter = letter_of(type);
  const bool is_unsigned = letter >= 'a' && letter <= 'z';
  const root_format::BasicType& own = *root_format::basic_type_of_letter(letter);
  const root_format::BasicType& member = *root_format::basic_type_of_letter(
      is_unsigned ? static_cast<char>(letter - 'a' + 'A') : letter);
  return {type, {own.leaf_class, own.size, is_unsigned, member.cpp_name, member.type_code}};
}

constexpr KnownLeafType kKnown[] = {
    known(LeafType::char8),    known(LeafType::uchar8),  known(LeafType::short16),
    known(LeafType::ushort16), known(LeafType::int32),   known(LeafType::uint32),
    known(LeafType::long64),   known(LeafType::ulong64), known(LeafType::float32),
    known(LeafType::double64), known(LeafType::boolean),
};

}  // namespace

const LeafTypeInfo& leaf_type_info(LeafType type) {
  for (const auto& k : kKnown) {
    if (k.type == type) return k.info;
  }
  // Only a value cast from outside the enumeration gets here.
  return leaf_type_info(LeafType::int32);
}

std::optional<LeafType> leaf_type_of_letter(char letter) {
  for (const auto& k : kKnown) {
    if (letter_of(k.type) == letter) return k.type;
  }
  return std::nullopt;
}

}  // namespace root_writer
