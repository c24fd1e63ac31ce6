#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace qel {

// Batches numbered 0, 1, 2, ... in the pass's order and finished in any order,
// on several threads: hands on their results in the batches' order, and keeps
// the failure of the earliest batch that fails, which is the one a pass
// counting the batches one after the other would have met first. Not
// thread-safe: the caller holds a lock.
template <typename Result, typename Failure>
class BatchOrder {
 public:
  // Batch `batch` finished with `result`: calls `take(result)` for it and for
  // every batch after it already finished, as long as none is missing.
  template <typename Take>
  void Done(std::uint64_t batch, Result result, Take&& take) {
    waiting_.emplace(batch, std::move(result));
    for (auto next = waiting_.find(taken_); next != waiting_.end(); next = waiting_.find(taken_)) {
      take(next->second);
      waiting_.erase(next);
      ++taken_;
    }
  }
  // Batch `batch` failed with `failure`; kept unless an earlier batch failed.
  void Failed(std::uint64_t batch, Failure failure) {
    if (failure_ && failed_batch_ <= batch) return;
    failed_batch_ = batch;
    failure_ = std::move(failure);
  }
  const std::optional<Failure>& failure() const { return failure_; }
  // The batches before this one have had their results taken.
  std::uint64_t taken() const { return taken_; }

 private:
  std::map<std::uint64_t, Result> waiting_;  // finished after a batch not yet finished
  std::uint64_t taken_ = 0;
  std::uint64_t failed_batch_ = 0;
  std::optional<Failure> failure_;
};

}  // namespace qel
