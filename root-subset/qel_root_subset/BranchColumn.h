#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "qel_root_subset/Basket.h"
#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

class WorkerPool;

// The values of one single-value branch, entry by entry. Baskets are read and
// decompressed ahead of the reader on the shared worker threads, a fixed number
// at a time, and taken in order; the values are those of a one-thread read.
class BranchColumn {
 public:
  BranchColumn(std::shared_ptr<const FileBytes> file, BasketOwner owner,
               std::vector<BasketLocation> baskets, char type, WorkerPool& pool);
  ~BranchColumn();
  BranchColumn(const BranchColumn&) = delete;
  BranchColumn& operator=(const BranchColumn&) = delete;

  // Where load() leaves the value, as the type's member of a Slot.
  void* address() { return slot_address(slot_, type_); }
  // Loads entry `entry` of the tree. Throws RootFileError for a damaged basket.
  void load(std::int64_t entry) {
    enter(entry);
    // The workers left the values in this machine's byte order.
    const std::uint8_t* value = at(entry);
    copy_into_slot(slot_, value, size_);
  }
  // Makes the basket holding entry `entry` current, as load() does, without
  // copying the value.
  void enter(std::int64_t entry) {
    if (!current_ || entry < current_->first_entry ||
        entry >= current_->first_entry + current_->entries)
      enter_basket_of(entry);
  }
  // The current basket: its entries [first(), end()), where the value of
  // each lies, and the basket itself, which stays as it is however long it is held.
  std::int64_t first() const { return current_->first_entry; }
  std::int64_t end() const { return current_->first_entry + current_->entries; }
  const std::uint8_t* at(std::int64_t entry) const {
    return current_->values.data() +
           static_cast<std::size_t>(entry - current_->first_entry) * size_;
  }
  std::size_t value_size() const { return size_; }
  char type() const { return type_; }
  std::shared_ptr<const void> basket() const { return current_; }

 private:
  std::size_t basket_of(std::int64_t entry) const;
  void enter_basket(std::size_t index);
  // enter_basket() for the basket of `entry`; a remote read that fails says
  // which entry the pass had reached.
  void enter_basket_of(std::int64_t entry);
  void submit_next();
  std::uint64_t bytes_of(const BasketLocation& basket) const;

  // The most the baskets read ahead of one column may take.
  static constexpr std::uint64_t kReadAheadBytes = 16u << 20;

  struct Shared {
    std::shared_ptr<const FileBytes> file;
    BasketOwner owner;
    std::vector<BasketLocation> baskets;
    std::atomic<bool> cancelled{false};
    // Value buffers of baskets already read, for the next ones to fill.
    std::mutex spare_mutex;
    std::vector<std::vector<std::uint8_t>> spare;
    // Buffers to read records into, one for each job running.
    std::vector<std::vector<std::uint8_t>> spare_reads;
  };
  std::shared_ptr<Shared> shared_;  // also held by the jobs in flight
  WorkerPool& pool_;
  std::size_t in_flight_;
  std::deque<std::pair<std::size_t, std::future<DecodedBasket>>> ahead_;
  std::size_t next_to_submit_ = 0;
  std::uint64_t ahead_bytes_ = 0;  // what the baskets in `ahead_` take
  std::size_t current_index_ = 0;
  // Shared with the blocks handed on; its buffer goes back to the spares
  // when the last holder lets go. Null before the first basket.
  std::shared_ptr<const DecodedBasket> current_;
  char type_;
  std::size_t size_;
  Slot slot_{};
};

}  // namespace qel_root_subset
