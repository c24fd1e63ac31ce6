#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"
#include "root-io/bytes/FileBytes.h"
#include "root-io/rntuple/FlatFields.h"

namespace qel_root_subset {
class WorkerPool;
}

namespace qel_root_subset::rntuple {

// The values of one top-level field of an RNTuple, entry by entry. Pages are
// read, checked, decompressed and decoded ahead of the reader on the shared
// worker threads, a bounded number of bytes at a time, and taken in order.
class FieldColumn {
 public:
  // `where` names the field in messages ("run.root: RNTuple 'Events': field 'x'").
  FieldColumn(std::shared_ptr<const FileBytes> file, std::string where, std::vector<Piece> pieces,
              char type, WorkerPool& pool);
  ~FieldColumn();
  FieldColumn(const FieldColumn&) = delete;
  FieldColumn& operator=(const FieldColumn&) = delete;

  void* address() { return slot_address(slot_, type_); }
  char type() const { return type_; }
  // Loads entry `entry`. Throws RootFileError for a damaged page.
  void load(std::int64_t entry) {
    enter(entry);
    if (zero_) return;  // the slot was cleared on entering the piece
    copy_into_slot(slot_, at(entry), size_);
  }
  // Makes the piece holding entry `entry` current, as load() does, without
  // copying the value.
  void enter(std::int64_t entry) {
    if (entry < first_ || entry >= end_) enter_piece_of(entry);
  }
  // The current piece: its entries [first(), end()), where the value of each
  // lies, `stride()` bytes apart (0 for a piece of zeros: one zero value
  // stands for all), and its values, which stay as they are however long
  // they are held.
  std::int64_t first() const { return first_; }
  std::int64_t end() const { return end_; }
  const std::uint8_t* at(std::int64_t entry) const {
    return zero_ ? kZeros : values_->data() + static_cast<std::size_t>(entry - first_) * size_;
  }
  std::size_t stride() const { return zero_ ? 0 : size_; }
  std::shared_ptr<const void> piece() const { return values_; }

 private:
  void enter_piece_of(std::int64_t entry);
  void submit(std::size_t index);

  // The most the pages read ahead of one column may take, read and decoded.
  static constexpr std::uint64_t kReadAheadBytes = 4u << 20;
  // The value of every entry of a piece of zeros, of any type.
  alignas(8) static constexpr std::uint8_t kZeros[8] = {};

  struct Shared {
    std::shared_ptr<const FileBytes> file;
    std::string where;
    std::vector<Piece> pieces;
    std::atomic<bool> cancelled{false};
  };
  std::shared_ptr<Shared> shared_;
  WorkerPool& pool_;
  std::size_t in_flight_;
  std::deque<std::pair<std::size_t, std::future<std::vector<std::uint8_t>>>> ahead_;
  std::size_t next_ = 0;
  std::int64_t first_ = 0;
  std::int64_t end_ = 0;
  bool zero_ = false;
  std::shared_ptr<const std::vector<std::uint8_t>> values_;
  char type_;
  std::size_t size_;
  Slot slot_{};
};

}  // namespace qel_root_subset::rntuple
