#pragma once

#include <optional>
#include <string_view>

namespace qel {

// The basic types of a tree's leaves that hold one number per entry. A
// TTreeReaderValue must be of the branch's own type, so the framework keeps the
// type of each branch it reads and creates its value from it.
enum class NumericType {
  kChar,
  kUChar,
  kShort,
  kUShort,
  kInt,
  kUInt,
  kLong64,
  kULong64,
  kFloat,
  kDouble,
  kBool,
  kLong,  // Long_t and ULong_t: members of split objects
  kULong,
};

// The type of ROOT's type name ("Float_t", "UInt_t", ...), as TLeaf::GetTypeName()
// gives it; nullopt for any other name.
std::optional<NumericType> numeric_type_named(std::string_view type_name);
// ROOT's name of the type ("Float_t").
const char* type_name(NumericType type);
// Char_t to ULong64_t: the types that hold whole numbers (Bool_t is not one).
bool is_integer(NumericType type);

}  // namespace qel
