#pragma once

// The floor programs' one way of using every processor: the input cut into pieces
// that the threads take in turn, each counting into counters of its own.
#include <cstddef>
#include <functional>

#include "FloorCounts.h"

namespace floor_counts {

// Counts piece `piece` of the input into `counts`.
using PieceCounter = std::function<void(std::size_t piece, Counts& counts)>;

// Counts pieces 0 to pieces - 1 on `threads` threads, the caller's among them. Each
// thread makes its counter with `new_counter` (so that it may keep scratch space of
// its own), takes the next piece no thread has taken until none is left, and adds
// its counters to the sum under a lock. A thread's exception is rethrown once all
// the threads have ended.
Counts count_pieces(const Plan& plan, std::size_t pieces, unsigned threads,
                    const std::function<PieceCounter()>& new_counter);

}  // namespace floor_counts
