#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qel_root_subset {

// Counts the entry lines of the text tree file `path` from byte `rows_begin`
// (just after its branch description) to its end: every line that is neither
// blank nor a comment. The values are not read: a malformed row is found when
// the entries are read, with its line. `threads` threads each scan a byte range;
// a line belongs to the range in which it starts. nullopt on a read error or a
// line too long to be a row: a sequential read then tells which. With
// `every_line_a_row` (a CSV ntuple) blank and '#' lines count too.
std::optional<long long> count_entry_lines(const std::string& path, std::uint64_t rows_begin,
                                           unsigned threads, bool every_line_a_row = false);

// The threads worth using to count the lines of a file of `bytes` bytes: 1 for
// a small file, at most 8 on a shared machine.
unsigned count_threads_for(std::uint64_t bytes);

}  // namespace qel_root_subset
