#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

// Counts and checks the rows of the text tree file `path` from byte `rows_begin`
// (just after its branch description) to its end, with `threads` threads, each
// over its own byte range. A row belongs to the range in which it starts.
// Returns the number of rows, or nullopt when any range met a malformed row or a
// read error: only a sequential read then tells the first problem with its line.
std::optional<long long> count_rows_in_parallel(const std::string& path, std::uint64_t rows_begin,
                                                const std::vector<Branch>& branches,
                                                unsigned threads);

// The threads worth using for the up-front check of a file of `bytes` bytes:
// 1 (check it in line) for a small file, at most 8 on a shared machine.
unsigned check_threads_for(std::uint64_t bytes);

}  // namespace qel_root_subset
