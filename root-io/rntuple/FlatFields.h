#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "root-io/rntuple/Descriptor.h"

namespace qel_root_subset::rntuple {

// What top-level field `id` holds: "" for one value of a basic type per entry
// (then `letter` is its type letter, as ROOT's leaf lists write them: B b S s
// I i L l F D O), else its kind with an
// article ("a string", "a variable-length collection", ...).
std::string field_kind(const Descriptor& d, std::uint32_t id, char& letter);

// A run of entries of one field: stored in one page of `column`, or not
// stored (`zero`: a column added later, or deferred, reads as zero there).
struct Piece {
  std::int64_t first_entry = 0;
  std::int64_t entries = 0;
  bool zero = false;
  Column column;
  Page page;
};

// The pieces of top-level field `id`, read as `letter`, covering entries
// 0 .. entries-1 exactly, in order; throws RootFileError naming the field
// when its pages do not.
std::vector<Piece> field_pieces(const Descriptor& d, std::uint32_t id, char letter);

// The top-level field called `name`, or -1.
std::int64_t top_level_field(const Descriptor& d, const std::string& name);

}  // namespace qel_root_subset::rntuple
