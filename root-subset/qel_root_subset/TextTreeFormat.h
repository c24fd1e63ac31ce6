#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel_root_subset {

// One branch of a text tree: its name and type letter (D F I i L l S s O C;
// ROOT files also hold B and b).
struct Branch {
  std::string name;
  char type;

  bool operator==(const Branch& other) const { return name == other.name && type == other.type; }
};

// Storage for one value of an entry, read through the member of its type.
// C (string) branches are checked but not kept.
union Slot {
  char c;
  unsigned char uc;
  double d;
  float f;
  int i;
  unsigned int ui;
  long long l;
  unsigned long long ul;
  short s;
  unsigned short us;
  bool o;
};

// The address of the member of `slot` that holds a value of type letter `type`;
// nullptr for C.
void* slot_address(Slot& slot, char type);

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

}  // namespace qel_root_subset
