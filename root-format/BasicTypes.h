#pragma once

#include <cstddef>

#include "root-format/RowLookup.h"
#include "root-format/TypeCodes.h"

namespace root_format {

// One of ROOT's basic value types, as a tree and its streamer infos name it.
struct BasicType {
  char letter;             // of a leaf list ("E/F"); lower case for the unsigned types
  const char* leaf_class;  // the leaf class holding it; "" for the types no leaf list has
  const char* type_name;   // ROOT's name of the type (TLeaf::GetTypeName())
  const char* cpp_name;    // the C++ type a streamer info names for a member of the type
  int size;                // bytes of one value on file; 0 for a string
  int type_code;           // streamer type code of a member of the type; 0 for a string
};

// The letters of a leaf list, then C (a string), then G and g: Long_t and
// ULong_t, 8 bytes on file, which split members hold and no leaf list is read
// as. The signed letter of an integer comes before its unsigned sibling, which
// shares its leaf class.
inline constexpr BasicType kBasicTypes[] = {
    {'B', "TLeafB", "Char_t", "char", 1, type_code::kChar},
    {'b', "TLeafB", "UChar_t", "unsigned char", 1, type_code::kUChar},
    {'S', "TLeafS", "Short_t", "short", 2, type_code::kShort},
    {'s', "TLeafS", "UShort_t", "unsigned short", 2, type_code::kUShort},
    {'I', "TLeafI", "Int_t", "int", 4, type_code::kInt},
    {'i', "TLeafI", "UInt_t", "unsigned int", 4, type_code::kUInt},
    {'L', "TLeafL", "Long64_t", "Long64_t", 8, type_code::kLong64},
    {'l', "TLeafL", "ULong64_t", "ULong64_t", 8, type_code::kULong64},
    {'F', "TLeafF", "Float_t", "float", 4, type_code::kFloat},
    {'D', "TLeafD", "Double_t", "double", 8, type_code::kDouble},
    {'O', "TLeafO", "Bool_t", "bool", 1, type_code::kBool},
    {'G', "", "Long_t", "long", 8, type_code::kLong},
    {'g', "", "ULong_t", "unsigned long", 8, type_code::kULong},
    {'C', "TLeafC", "Char_t", "char*", 0, 0},
};
inline constexpr std::size_t kBasicTypeCount = sizeof kBasicTypes / sizeof kBasicTypes[0];

// The row of `letter`; nullptr for a letter of no basic type.
constexpr const BasicType* basic_type_of_letter(char letter) {
  return find_row(kBasicTypes, &BasicType::letter, letter);
}

// The row of streamer type code `code` (1 .. 18); nullptr for another code.
constexpr const BasicType* basic_type_of_code(int code) {
  if (code == 0) return nullptr;
  return find_row(kBasicTypes, &BasicType::type_code, code);
}

}  // namespace root_format
