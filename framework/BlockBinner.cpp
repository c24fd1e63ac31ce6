/*
 * Counts the entries of a tree pass in batches, away from the reader's thread. Take queues the
 * blocks the reader enters, Filled moves progress_ on, Run stages the entries passed into
 * current_, and Dispatch sends each full batch to a worker running CountBatch. mutex_ guards the
 * queue, the idle blocks and the tally of running batches, while progress_ and failed_ are atomics
 * so that Filled needs no lock. Finish has to follow the last entry: it counts the partly filled
 * batch and merges the copies' histograms.
 */
#include "BlockBinner.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace qel {

namespace {

// Blocks handed to the thread and not yet counted: enough to ride over an
// uneven pace, few enough that the memory they hold stays small.
constexpr std::size_t kQueued = 4;

// Copies of the block that count batches beside it on the workers: enough to
// keep up with the reader's thread on a busy machine, no more than the
// workers, and no more than fit in some 64 MB of counters.
constexpr unsigned kCopies = 4;
constexpr std::size_t kCopiedBytes = std::size_t{64} << 20;

template <typename T>
void convert(const qel_root_subset::ColumnView& view, Long64_t from, int n, double* out) {
  // Entries lie stride bytes apart: from = 3 with a stride of 8 starts 24 bytes after base. The
  // value is copied bytewise because an address so formed need not be aligned for T.
  const unsigned char* p = view.base + static_cast<std::size_t>(from) * view.stride;
  for (int i = 0; i < n; ++i, p += view.stride) {
    T value;
    std::memcpy(&value, p, sizeof value);
    out[i] = static_cast<double>(value);
  }
}

// out[i] = entry from + i of the view as a double, as NumericBranchValue::AsDouble reads it.
void to_doubles(const qel_root_subset::ColumnView& view, Long64_t from, int n, double* out) {
  switch (view.type) {
    case 'B':
      return convert<char>(view, from, n, out);
    case 'b':
      return convert<unsigned char>(view, from, n, out);
    case 'S':
      return convert<short>(view, from, n, out);
    case 's':
      return convert<unsigned short>(view, from, n, out);
    case 'I':
      return convert<int>(view, from, n, out);
    case 'i':
      return convert<unsigned int>(view, from, n, out);
    // 64-bit integers beyond 2^53 are rounded to the nearest double here.
    case 'L':
      return convert<long long>(view, from, n, out);
    case 'l':
      return convert<unsigned long long>(view, from, n, out);
    case 'G':
      return convert<long>(view, from, n, out);
    case 'g':
      return convert<unsigned long>(view, from, n, out);
    case 'F':
      return convert<float>(view, from, n, out);
    case 'D':
      return convert<double>(view, from, n, out);
    case 'O':
      return convert<bool>(view, from, n, out);
    default:
      throw std::logic_error(std::string("a block column of type '") + view.type +
                             "' cannot be counted");
  }
}

}  // namespace

BlockBinner::BlockBinner(TTreeReader& reader, ExpressionBlock& block, Refuse refuse)
    : reader_(&reader), block_(block), refuse_(std::move(refuse)), current_(&block) {
  // sources_[k] belongs to column k of the block; Stage relies on this shared index, also for the
  // copies, whose column count is checked below.
  for (const auto& column : block_.columns()) sources_.push_back(column.value->reader_value());
  block_.KeepOutsiders();
  // Starts at 1 so that the division below is defined even without histograms.
  std::size_t bytes = 1;
  for (const auto* histogram : block_.histograms()) bytes += histogram->counter_bytes();
  // With 20 MB of counters per block, 64 / 20 allows 3 copies; above 64 MB there are none, and
  // staging then waits for block_ itself to be counted after each full batch.
  const auto copies =
      std::min<std::size_t>({TTreeReader::WorkerThreads(), kCopies, kCopiedBytes / bytes});
  for (std::size_t i = 0; i < copies; ++i) {
    copies_.push_back(block_.Copy(copied_histograms_));
    if (copies_.back()->columns().size() != block_.columns().size())
      throw std::logic_error("a copy of the block reads other columns");
    idle_.push_back(copies_.back().get());
  }
  try {
    // Started only after sources_, copies_ and idle_ are filled, since the thread uses them.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had (a thread or memory limit): counted entry by entry.
    bulk_ = false;
    return;
  }
  reader_->SetBlockSink(this);
}

BlockBinner::~BlockBinner() {
  Stop();
}

void BlockBinner::Stop() {
  // Leaving the reader first means no further block arrives while the thread is being ended. A
  // second call finds reader_ null and the thread already joined.
  if (reader_ != nullptr) reader_->SetBlockSink(nullptr);
  reader_ = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The workers' jobs refer to this binner.
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return counting_ == 0; });
}

bool BlockBinner::Workable() const {
  // The front block is normally taken only once the pass has left it. With block [0, 100) and
  // progress_ at 60 the thread sleeps; a drain_ of 60 makes it stage entries 0 to 59.
  if (!running_ || failed_.load(std::memory_order_relaxed) || queue_.empty()) return false;
  return queue_.front()->end <= progress_.load(std::memory_order_acquire) || drain_ > cursor_;
}

void BlockBinner::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || Workable(); });
    if (stopping_) return;
    // Holding a share keeps the block's memory alive while the mutex is released for staging.
    const std::shared_ptr<const qel_root_subset::EntryBlock> block = queue_.front();
    const Long64_t limit = std::max(progress_.load(std::memory_order_acquire), drain_);
    // cursor_ may lie inside the block, after a drain or when the pass began in its middle.
    const Long64_t from = std::max(cursor_, block->first);
    const Long64_t to = std::min(block->end, limit);
    lock.unlock();
    bool failed = false;
    try {
      if (from < to) Stage(*block, from, to);
    } catch (const RefusedWeight& refused) {
      // Fail needs the mutex, which was released for Stage, and the next wait needs it held again.
      lock.lock();
      Fail(batch_, refused, nullptr);
      failed = true;
    } catch (...) {
      lock.lock();
      Fail(batch_, std::nullopt, std::current_exception());
      failed = true;
    }
    if (failed) {
      done_.notify_all();
      continue;
    }
    lock.lock();
    cursor_ = std::max(cursor_, to);
    if (cursor_ >= block->end) queue_.pop_front();
    done_.notify_all();
  }
}

void BlockBinner::Stage(const qel_root_subset::EntryBlock& block, Long64_t from, Long64_t to) {
  std::vector<const qel_root_subset::ColumnView*> views;
  for (const auto* source : sources_) {
    views.push_back(block.view_of(source));
    if (views.back() == nullptr) throw std::logic_error("a block lacks a column to count");
  }
  while (from < to && !failed_.load(std::memory_order_relaxed)) {
    // Fills what room is left: with 10 free places and 25 entries to go it takes 10, dispatches,
    // and carries on in another block.
    const int at = current_->staged();
    const int n = static_cast<int>(std::min<Long64_t>(to - from, ExpressionBlock::kEntries - at));
    const auto& columns = current_->columns();
    for (std::size_t k = 0; k < columns.size(); ++k)
      to_doubles(*views[k], from - block.first, n, columns[k].data.get() + at);
    current_->Hold(n);
    from += n;
    // A full block must go at once; left in place, the next round would find n = 0 and never
    // advance.
    if (current_->staged() == ExpressionBlock::kEntries) Dispatch();
  }
}

void BlockBinner::Dispatch() {
  ExpressionBlock* full = current_;
  const std::uint64_t batch = batch_++;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Raised before the job is handed over, so that a job ending immediately cannot lower the
    // tally first and no waiter sees 0 too early.
    ++counting_;
  }
  try {
    TTreeReader::RunOnWorkers([this, full, batch] { CountBatch(*full, batch); });
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    --counting_;
    throw;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Staging pauses here while every block is being counted, which bounds the memory in use.
  done_.wait(lock, [this] { return !idle_.empty(); });
  current_ = idle_.back();
  idle_.pop_back();
  // batch_ already names the next batch, so this is the position in the pass of its first entry.
  current_->StartAt(batch_ * ExpressionBlock::kEntries);
}

void BlockBinner::CountBatch(ExpressionBlock& counted, std::uint64_t batch) {
  std::optional<RefusedWeight> refused;
  std::exception_ptr error;
  try {
    // Runs without the mutex: each block has histograms of its own, so several workers can count
    // at once.
    counted.Count();
  } catch (const RefusedWeight& r) {
    refused = r;
  } catch (...) {
    error = std::current_exception();
  }
  std::vector<ExpressionBlock::Outsider> outsiders = counted.TakeOutsiders();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (refused || error) {
      Fail(batch, refused, error);
    } else {
      // If batch 2 ends before batch 1, its outsiders wait in order_; once batch 1 is done, both
      // are recorded, 1 then 2. A failed batch never gets here, so those after it stay unrecorded.
      order_.Done(batch, std::move(outsiders), [this](const auto& recorded) {
        for (const auto& o : recorded) block_.places().Record(o.place, o.flange, o.crystal);
      });
    }
    // Returned even after a failure, as Dispatch may be waiting for an idle block.
    idle_.push_back(&counted);
    --counting_;
  }
  done_.notify_all();
}

void BlockBinner::Fail(std::uint64_t batch, std::optional<RefusedWeight> refused,
                       std::exception_ptr error) {
  order_.Failed(batch, {std::move(refused), std::move(error)});
  failed_.store(true, std::memory_order_release);
}

// Copies the failure out under the mutex and throws after releasing it. Waiting for the running
// batches matters: batch 5 may have failed first while batch 3 is still to fail, and batch 3's
// error is the one to report.
void BlockBinner::ThrowFailure() {
  std::optional<RefusedWeight> refused;
  std::exception_ptr error;
  {
    // A batch still counting may fail earlier in the pass.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return counting_ == 0; });
    if (order_.failure()) {
      refused = order_.failure()->refused;
      error = order_.failure()->error;
    }
  }
  if (refused) refuse_(*refused);
  if (error) std::rethrow_exception(error);
}

void BlockBinner::Drain() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    drain_ = std::max(drain_, next_);
    work_.notify_all();
    // An empty queue or a failure also ends the wait, because the thread would then never reach
    // drain_.
    done_.wait(lock, [this] {
      return (cursor_ >= drain_ || queue_.empty() || failed_.load(std::memory_order_relaxed)) &&
             counting_ == 0;
    });
    if (cursor_ < drain_ && !failed_.load(std::memory_order_relaxed))
      throw std::logic_error("entries counted by the pass are in no block handed on");
  }
  if (failed_.load(std::memory_order_acquire)) ThrowFailure();
}

void BlockBinner::GoPerEntry() {
  // Draining first puts all earlier entries ahead of the next one and leaves the thread idle, so
  // current_ may be used from the caller's thread.
  if (bulk_ && started_) Drain();
  bulk_ = false;
  covered_end_ = 0;  // no entry takes Filled's quick way again
}

void BlockBinner::FilledSlowly(Long64_t entry) {
  if (failed_.load(std::memory_order_acquire)) ThrowFailure();
  // The pass may start inside a block: with [1000, 2000) and first entry 1200, cursor_ becomes
  // 1200 and the 200 entries before it are never counted.
  if (bulk_ && !started_ && entry >= covered_first_ && entry < covered_end_) {
    started_ = true;
    next_ = entry + 1;
    const std::lock_guard<std::mutex> lock(mutex_);
    cursor_ = entry;
    running_ = true;
    progress_.store(next_, std::memory_order_release);
    return;
  }
  GoPerEntry();
  try {
    current_->TakeValues();
  } catch (const RefusedWeight& refused) {
    refuse_(refused);
  }
}

void BlockBinner::Take(std::shared_ptr<const qel_root_subset::EntryBlock> block) {
  if (!bulk_ || failed_.load(std::memory_order_relaxed)) return;
  if (!started_) {
    // Before the first fill: only the block the pass starts in counts.
    const std::lock_guard<std::mutex> lock(mutex_);
    covered_first_ = block->first;
    covered_end_ = block->end;
    queue_.clear();
    queue_.push_back(std::move(block));
    return;
  }
  // Entry after entry, block after block: anything else is counted per entry.
  if (next_ != covered_end_ || block->first != covered_end_) {
    // With blocks covering up to 2000, both next_ and the new block's first entry must be 2000; a
    // pass that stopped at 1990 or jumps to 2500 ends up here.
    GoPerEntry();
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every queued block lies behind the pass at this point, so the thread can work them off and
    // make room.
    done_.wait(lock, [this] {
      return queue_.size() < kQueued || failed_.load(std::memory_order_relaxed);
    });
    covered_end_ = block->end;
    queue_.push_back(std::move(block));
  }
  // Filled wakes nobody; this call sends the thread to the blocks the pass has just left.
  work_.notify_one();
}

void BlockBinner::Interrupted() {
  // The error met first wins: a refused weight before the entry where the
  // reader stopped is the pass's error, as a fill per entry would have
  // thrown it there.
  Settle(false);
}

void BlockBinner::Finish() {
  Settle(true);
}

void BlockBinner::Settle(bool count) {
  if (bulk_ && started_) Drain();
  try {
    if (!count) {
      // The pass broke off, so the staged rest is only checked for a refused weight and nothing is
      // merged.
      current_->CheckPlain();
      return;
    }
    current_->Count();
  } catch (const RefusedWeight& refused) {
    refuse_(refused);
  }
  // Every batch before current_'s has its outsiders recorded.
  for (const auto& o : current_->TakeOutsiders())
    block_.places().Record(o.place, o.flange, o.crystal);
  const auto into = block_.histograms();
  for (const auto& copy : copies_) {
    const auto from = copy->histograms();
    // Histograms are paired by index, so a copy must list them in block_'s order.
    for (std::size_t i = 0; i < into.size(); ++i) into[i]->Add(*from[i]);
  }
  // current_ and idle_ may point at copies, and the copies count into copied_histograms_, so they
  // are let go in this order.
  current_ = &block_;
  idle_.clear();
  copies_.clear();
  copied_histograms_.clear();
}

}  // namespace qel
