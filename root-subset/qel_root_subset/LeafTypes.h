#pragma once

#include <string>

namespace qel_root_subset {

struct LeafModel;

// The basic types of one value per entry, by the type letter of a leaf list:
// B Char_t, b UChar_t, S Short_t, s UShort_t, I Int_t, i UInt_t, L Long64_t,
// l ULong64_t, F Float_t, D Double_t, O Bool_t; C marks a string. G Long_t and
// g ULong_t (8 bytes on file) are the types of split members only.

// The letter of a leaf's values, or 0 for a leaf that holds no basic type
// (TLeafC strings give 'C').
char type_letter_of_leaf_class(const std::string& leaf_class, bool is_unsigned);
// ROOT's type name of a leaf class ("Float_t", "UInt_t"; TLeafC answers
// "Char_t", as in ROOT); "" for a class without one.
const char* type_name_of_leaf_class(const std::string& leaf_class, bool is_unsigned);
// The leaf class of a letter ("TLeafD" for D).
const char* leaf_class_of_letter(char letter);
// The type name of a letter ("Double_t" for D).
const char* type_name_of_letter(char letter);
// Bytes of one value on file; 0 for C and unknown letters.
int value_size_of_letter(char letter);

// The letter of `leaf`'s values: of its class, or for a TLeafElement of its
// member's type; 0 for a leaf of no basic type.
char type_letter_of_leaf(const LeafModel& leaf);

// Whether a TTreeReaderValue can read `leaf`'s branch: a TBranch of one leaf of
// a basic type, or a member of a split object holding one value of a basic
// type, one value per entry. When not, `kind` says what it is instead ("a
// variable-length array", "a string", "an object", ...).
bool is_single_value_leaf(const LeafModel& leaf, std::string* kind = nullptr);

}  // namespace qel_root_subset
