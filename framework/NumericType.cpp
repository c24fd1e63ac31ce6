#include "NumericType.h"

#include "root-format/BasicTypes.h"

namespace qel {

namespace {

using root_format::kBasicTypes;

// The enumeration lists the basic types in the order of the format's table,
// so that a type's row is at its index.
constexpr int kNumericTypes = static_cast<int>(NumericType::kULong) + 1;
constexpr bool in_table_order() {
  constexpr char kLetters[] = "BbSsIiLlFDOGg";
  for (int i = 0; i < kNumericTypes; ++i)
    if (kBasicTypes[i].letter != kLetters[i]) return false;
  return kLetters[kNumericTypes] == 0;
}
static_assert(in_table_order(), "NumericType must follow root_format::kBasicTypes");

}  // namespace

std::optional<NumericType> numeric_type_named(std::string_view type_name) {
  for (int i = 0; i < kNumericTypes; ++i)
    if (type_name == kBasicTypes[i].type_name) return static_cast<NumericType>(i);
  return std::nullopt;
}

const char* type_name(NumericType type) {
  return kBasicTypes[static_cast<int>(type)].type_name;
}

bool is_integer(NumericType type) {
  return type != NumericType::kFloat && type != NumericType::kDouble && type != NumericType::kBool;
}

}  // namespace qel
