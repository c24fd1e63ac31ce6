#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qel_root_subset {

// One branch of a text tree: its name and type letter (D F I i L l S s O C;
// ROOT files and Geant4 CSV ntuples also hold B and b). A Geant4 CSV vector
// column has its elements' letter and `vector` set.
struct Branch {
  std::string name;
  char type;
  bool vector = false;

  bool operator==(const Branch& other) const {
    return name == other.name && type == other.type && vector == other.vector;
  }
};

// How the rows of a file are written: ROOT's text trees (values between
// blanks; blank and '#' lines skipped) or Geant4's CSV ntuples (values between
// single separator bytes; every line after the header is a row, ended by its
// '\n').
struct RowFormat {
  enum class Syntax { text_tree, geant4_csv };

  Syntax syntax = Syntax::text_tree;
  std::vector<Branch> branches;
  char separator = ',';
  char vector_separator = ';';

  bool is_csv() const { return syntax == Syntax::geant4_csv; }
};

// Storage for one value of an entry, read through the member of its type.
// C (string) branches are checked but not kept.
union Slot {
  char as_char;                   // B
  unsigned char as_uchar;         // b
  double as_double;               // D
  float as_float;                 // F
  int as_int;                     // I
  unsigned int as_uint;           // i
  long long as_long64;            // L
  unsigned long long as_ulong64;  // l
  long as_long;                   // G: Long_t, of split objects' members only
  unsigned long as_ulong;         // g
  short as_short;                 // S
  unsigned short as_ushort;       // s
  bool as_bool;                   // O
};

// The address of the member of `slot` that holds a value of type letter `type`;
// nullptr for C.
void* slot_address(Slot& slot, char type);

// Copies one value of `size` bytes (1, 2, 4 or 8, in this machine's byte
// order) into `slot`. Each size is a copy known at compile time: one load
// each, not a call.
inline void copy_into_slot(Slot& slot, const std::uint8_t* value, std::size_t size) {
  switch (size) {
    case 8:
      std::memcpy(&slot, value, 8);
      break;
    case 4:
      std::memcpy(&slot, value, 4);
      break;
    case 2:
      std::memcpy(&slot, value, 2);
      break;
    default:
      std::memcpy(&slot, value, 1);
      break;
  }
}

// True for a line to skip: only blanks, or a comment (first non-blank is '#').
bool is_blank_or_comment(std::string_view line);

// The branches of a description line `name/T:name/T...`; a first item without
// type is F, a later one takes the type before it. nullopt when the line is not
// a valid description (so the file holds no tree), with the reason in `why`
// when given ("branch 'x' is described twice").
std::optional<std::vector<Branch>> parse_branch_description(std::string_view line,
                                                            std::string* why = nullptr);

// Parses one entry line: values separated by blanks, tabs or '\r', one per
// branch, each of its branch's type. Stores them in values[0..n) unless
// `values` is nullptr (checking only). Returns false and sets `error` (without
// file and line) for a malformed row.
bool parse_row(std::string_view line, const std::vector<Branch>& branches, Slot* values,
               std::string& error);

// Whether rows of `format` skip `line`: a text tree's blank and comment lines;
// no line of a CSV ntuple.
bool skips_line(std::string_view line, const RowFormat& format);

// parse_row() for the rows of either syntax.
bool parse_row(std::string_view line, const RowFormat& format, Slot* values, std::string& error);

// Converts the whole of `text`, not empty, as one value of type letter `type`
// (D F I i L l S s O) into its member of `slot`: errc() when it is exactly
// one value of that type, else invalid_argument or result_out_of_range.
std::errc convert_value(std::string_view text, char type, Slot& slot);

// "expected 5 values (Energy Theta Phi FullEnergy Flange), found 3".
std::string count_error(const std::vector<Branch>& branches, std::size_t found);
// A token as quoted in a message: a long one (a binary file) is cut short.
std::string quoted(std::string_view token);

}  // namespace qel_root_subset
