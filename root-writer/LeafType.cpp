#include "LeafType.h"

namespace root_writer {

namespace {

// Streamer type codes of the member types.
constexpr int kChar = 1, kShort = 2, kInt = 3, kFloat = 5, kDouble = 8, kLong64 = 16, kBool = 18;

constexpr LeafTypeInfo kChar8{"TLeafB", 1, false, "char", kChar};
constexpr LeafTypeInfo kUChar8{"TLeafB", 1, true, "char", kChar};
constexpr LeafTypeInfo kShort16{"TLeafS", 2, false, "short", kShort};
constexpr LeafTypeInfo kUShort16{"TLeafS", 2, true, "short", kShort};
constexpr LeafTypeInfo kInt32{"TLeafI", 4, false, "int", kInt};
constexpr LeafTypeInfo kUInt32{"TLeafI", 4, true, "int", kInt};
constexpr LeafTypeInfo kLong64Info{"TLeafL", 8, false, "Long64_t", kLong64};
constexpr LeafTypeInfo kULong64{"TLeafL", 8, true, "Long64_t", kLong64};
constexpr LeafTypeInfo kFloat32{"TLeafF", 4, false, "float", kFloat};
constexpr LeafTypeInfo kDouble64{"TLeafD", 8, false, "double", kDouble};
constexpr LeafTypeInfo kBoolean{"TLeafO", 1, false, "bool", kBool};

}  // namespace

const LeafTypeInfo& leaf_type_info(LeafType type) {
  switch (type) {
    case LeafType::char8:
      return kChar8;
    case LeafType::uchar8:
      return kUChar8;
    case LeafType::short16:
      return kShort16;
    case LeafType::ushort16:
      return kUShort16;
    case LeafType::int32:
      return kInt32;
    case LeafType::uint32:
      return kUInt32;
    case LeafType::long64:
      return kLong64Info;
    case LeafType::ulong64:
      return kULong64;
    case LeafType::float32:
      return kFloat32;
    case LeafType::double64:
      return kDouble64;
    case LeafType::boolean:
      return kBoolean;
  }
  return kInt32;
}

std::optional<LeafType> leaf_type_of_letter(char letter) {
  for (char known : {'B', 'b', 'S', 's', 'I', 'i', 'L', 'l', 'F', 'D', 'O'}) {
    if (letter == known) return static_cast<LeafType>(letter);
  }
  return std::nullopt;
}

}  // namespace root_writer
