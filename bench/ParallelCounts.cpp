/*
 * Hands out piece numbers from one shared atomic counter, so faster threads take more pieces, and
 * merges a thread's counters once, after its last piece.
 */
#include "ParallelCounts.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace floor_counts {

Counts count_pieces(const Plan& plan, std::size_t pieces, unsigned threads,
                    const std::function<PieceCounter()>& new_counter) {
  Counts total(plan);
  std::atomic<std::size_t> next{0};
  std::mutex merge;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      Counts counts(plan);
      const PieceCounter count = new_counter();
      for (std::size_t i = next++; i < pieces; i = next++) count(i, counts);
      const std::lock_guard<std::mutex> lock(merge);
      total.add(counts);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(merge);
      // When several threads fail, the last exception stored here is the one rethrown.
      failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the caller runs work too: 4 threads means three started here, 0 or 1 none.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  return total;
}

}  // namespace floor_counts
