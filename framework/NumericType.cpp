#include "NumericType.h"

namespace qel {

namespace {

struct Named {
  NumericType type;
  const char* name;
};

// In the order of the enumeration, so that a type's entry is at its index.
constexpr Named kNames[] = {
    {NumericType::kChar, "Char_t"},     {NumericType::kUChar, "UChar_t"},
    {NumericType::kShort, "Short_t"},   {NumericType::kUShort, "UShort_t"},
    {NumericType::kInt, "Int_t"},       {NumericType::kUInt, "UInt_t"},
    {NumericType::kLong64, "Long64_t"}, {NumericType::kULong64, "ULong64_t"},
    {NumericType::kFloat, "Float_t"},   {NumericType::kDouble, "Double_t"},
    {NumericType::kBool, "Bool_t"},     {NumericType::kLong, "Long_t"},
    {NumericType::kULong, "ULong_t"},
};

}  // namespace

std::optional<NumericType> numeric_type_named(std::string_view type_name) {
  for (const auto& named : kNames)
    if (type_name == named.name) return named.type;
  return std::nullopt;
}

const char* type_name(NumericType type) {
  return kNames[static_cast<int>(type)].name;
}

bool is_integer(NumericType type) {
  return type != NumericType::kFloat && type != NumericType::kDouble && type != NumericType::kBool;
}

}  // namespace qel
