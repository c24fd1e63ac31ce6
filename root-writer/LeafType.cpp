#include "LeafType.h"

#include "StreamerInfoRecord.h"

namespace root_writer {

namespace {

using namespace type_code;

struct KnownLeafType {
  LeafType type;
  LeafTypeInfo info;
};

// One row per leaf-list letter; the unsigned letters share their signed
// sibling's leaf class and member type.
constexpr KnownLeafType kKnown[] = {
    {LeafType::char8, {"TLeafB", 1, false, "char", kChar}},
    {LeafType::uchar8, {"TLeafB", 1, true, "char", kChar}},
    {LeafType::short16, {"TLeafS", 2, false, "short", kShort}},
    {LeafType::ushort16, {"TLeafS", 2, true, "short", kShort}},
    {LeafType::int32, {"TLeafI", 4, false, "int", kInt}},
    {LeafType::uint32, {"TLeafI", 4, true, "int", kInt}},
    {LeafType::long64, {"TLeafL", 8, false, "Long64_t", kLong64}},
    {LeafType::ulong64, {"TLeafL", 8, true, "Long64_t", kLong64}},
    {LeafType::float32, {"TLeafF", 4, false, "float", kFloat}},
    {LeafType::double64, {"TLeafD", 8, false, "double", kDouble}},
    {LeafType::boolean, {"TLeafO", 1, false, "bool", kBool}},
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
