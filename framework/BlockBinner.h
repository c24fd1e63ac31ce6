#pragma once

#include <TTreeReader.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "BatchOrder.h"
#include "EntryWeight.h"
#include "ExpressionBlock.h"

namespace qel {

// Counts a pass in bulk on a thread of its own, for the bundled reader, which
// hands on the blocks of entries it enters (a basket, a chunk of rows): the
// reader's thread then only tells, entry by entry, how far the pass has got
// (Filled), and the thread counts each block's entries once the pass is past
// them, in order, into `block` (an ExpressionBlock counting every
// efficiency). No entry the pass did not reach is counted: the rest of the
// last block is counted by Finish, on the caller's thread.
//
// The thread stages the entries, kEntries at a time, into `block` or one of
// its copies, and the reader's workers count each full batch, the copies
// into histograms of their own that Finish adds to `block`'s: counts and
// exact sums do not depend on the order. What does is kept in the pass's
// order: the outsiders of the flange blocks are recorded batch after batch,
// and a failure is that of the earliest batch that fails, as the count on
// one thread would have met it.
//
// A pass that does not go entry after entry through the blocks handed on
// (a jump, an entry loaded twice, a source without blocks) is counted from
// there on entry by entry from the reader values, on the caller's thread.
class BlockBinner : public qel_root_subset::EntryBlockSink {
 public:
  using Refuse = std::function<void(const RefusedWeight&)>;  // throws

  // Counts into `block`, whose columns are read from the reader values they
  // were made for; `refuse` throws the error of a refused weight. Both must
  // outlive the binner. Sets itself as `reader`'s block sink until Stop().
  BlockBinner(TTreeReader& reader, ExpressionBlock& block, Refuse refuse);
  ~BlockBinner() override;
  BlockBinner(const BlockBinner&) = delete;
  BlockBinner& operator=(const BlockBinner&) = delete;

  // The pass counts the entry on which the reader stands, `entry`.
  void Filled(Long64_t entry) {
    if (entry == next_ && entry < covered_end_ && !failed_.load(std::memory_order_relaxed)) {
      progress_.store(++next_, std::memory_order_release);
      return;
    }
    FilledSlowly(entry);
  }
  // Counts every entry filled, the last ones too. Throws as a fill would.
  void Finish();
  // Ends the thread and leaves the reader; nothing is counted afterwards.
  void Stop();

  void Take(std::shared_ptr<const qel_root_subset::EntryBlock> block) override;
  void Interrupted() override;

 private:
  void FilledSlowly(Long64_t entry);
  // Waits until the thread has counted every entry before next_; throws
  // what it met.
  void Drain();
  // Drains, then counts the entries staged (`count`), or only checks their
  // plain weights as a fill per entry would have.
  void Settle(bool count);
  // Counts from here on entry by entry on the caller's thread.
  void GoPerEntry();
  void Run();
  // Whether the thread has entries to count (under the mutex).
  bool Workable() const;
  // Stages entries [from, to) of `block` and hands on each full batch (the
  // thread's work).
  void Stage(const qel_root_subset::EntryBlock& block, Long64_t from, Long64_t to);
  // Hands the full current_ to the workers and stages into an idle block.
  void Dispatch();
  // Counts batch `batch`, staged in `counted` (a worker's job).
  void CountBatch(ExpressionBlock& counted, std::uint64_t batch);
  // Keeps the failure of batch `batch` unless an earlier one failed (under the mutex).
  void Fail(std::uint64_t batch, std::optional<RefusedWeight> refused, std::exception_ptr error);
  void ThrowFailure();

  TTreeReader* reader_;
  ExpressionBlock& block_;
  Refuse refuse_;
  // Copies of block_, each counting into histograms of its own.
  std::deque<EfficiencyHistogram> copied_histograms_;
  std::vector<std::unique_ptr<ExpressionBlock>> copies_;
  // The block being staged: the thread's while it counts, else the caller's.
  ExpressionBlock* current_;
  std::uint64_t batch_ = 0;  // current_'s batch: the pass's entries from batch_ * kEntries
  // The reader value of each column, by the column's index.
  std::vector<const qel_root_subset::ReaderValueBase*> sources_;

  // The caller's thread alone.
  bool bulk_ = true;      // false once counting entry by entry
  bool started_ = false;  // the first entry was filled
  Long64_t next_ = -1;    // the entry after the last one filled
  Long64_t covered_first_ = 0;
  Long64_t covered_end_ = 0;  // the blocks handed to the thread cover entries up to here

  std::atomic<Long64_t> progress_{0};  // next_, for the thread
  std::atomic<bool> failed_{false};

  std::mutex mutex_;
  std::condition_variable work_;  // the thread waits for blocks, a drain, or the stop
  std::condition_variable done_;  // the caller waits for room, or a drain's end
  std::deque<std::shared_ptr<const qel_root_subset::EntryBlock>> queue_;
  Long64_t cursor_ = 0;   // the thread has counted the entries before this one
  Long64_t drain_ = -1;   // counts up to this entry whatever the blocks after; -1: none
  bool running_ = false;  // cursor_ is set: the first entry was filled
  bool stopping_ = false;
  std::vector<ExpressionBlock*> idle_;  // blocks to stage into
  unsigned counting_ = 0;               // batches handed to the workers, not yet counted
  struct Failure {
    std::optional<RefusedWeight> refused;
    std::exception_ptr error;
  };
  // The batches' outsiders, recorded in order, and the earliest failure.
  BatchOrder<std::vector<ExpressionBlock::Outsider>, Failure> order_;
  std::thread thread_;
};

}  // namespace qel
