#include "qel_root_subset/BranchColumn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

namespace {

// Turns a basket's big-endian values of `size` bytes into this machine's byte
// order, in place, on the worker that decoded it; a Bool_t byte becomes 0 or 1.
void to_native(DecodedBasket& basket, std::size_t size, char type) {
  std::uint8_t* p = basket.values.data();
  const std::size_t n = basket.values.size() / size;
  if (type == 'O') {
    for (std::size_t i = 0; i < n; ++i) p[i] = p[i] != 0;
    return;
  }
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return;  // already in order
  for (std::size_t i = 0; i < n; ++i, p += size) {
    if (size == 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      v = __builtin_bswap64(v);
      std::memcpy(p, &v, 8);
    } else if (size == 4) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      v = __builtin_bswap32(v);
      std::memcpy(p, &v, 4);
    } else if (size == 2) {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      v = __builtin_bswap16(v);
      std::memcpy(p, &v, 2);
    }
  }
}

}  // namespace

BranchColumn::BranchColumn(std::shared_ptr<const FileBytes> file, BasketOwner owner,
                           std::vector<BasketLocation> baskets, char type, WorkerPool& pool)
    : shared_(std::make_shared<Shared>()),
      pool_(pool),
      // Enough baskets in flight to keep every thread busy, few enough that
      // memory stays flat whatever the file's size.
      in_flight_(std::min<std::size_t>(2 * pool.threads(), 32)),
      type_(type),
      size_(static_cast<std::size_t>(value_size_of_letter(type))) {
  shared_->file = std::move(file);
  shared_->owner = std::move(owner);
  shared_->owner.value_size = static_cast<int>(size_);
  shared_->baskets = std::move(baskets);
}

BranchColumn::~BranchColumn() {
  // Jobs still queued return at once; those running finish on their own data.
  shared_->cancelled = true;
}

std::size_t BranchColumn::basket_of(std::int64_t entry) const {
  const auto& baskets = shared_->baskets;
  // Most reads go on to the next basket.
  const std::size_t next = current_index_ + 1;
  if (current_ && current_->entries > 0 && next < baskets.size() &&
      entry >= baskets[next].first_entry &&
      entry < baskets[next].first_entry + baskets[next].entries)
    return next;
  const auto after =
      std::upper_bound(baskets.begin(), baskets.end(), entry,
                       [](std::int64_t e, const BasketLocation& b) { return e < b.first_entry; });
  if (after == baskets.begin()) return baskets.size();
  const auto index = static_cast<std::size_t>(after - baskets.begin()) - 1;
  const auto& b = baskets[index];
  return entry < b.first_entry + b.entries ? index : baskets.size();
}

std::uint64_t BranchColumn::bytes_of(const BasketLocation& basket) const {
  // Its record as read and its values as decoded.
  return static_cast<std::uint64_t>(basket.nbytes > 0 ? basket.nbytes : 0) +
         static_cast<std::uint64_t>(basket.entries > 0 ? basket.entries : 0) * size_;
}

void BranchColumn::submit_next() {
  const std::size_t index = next_to_submit_++;
  ahead_bytes_ += bytes_of(shared_->baskets[index]);
  std::shared_ptr<Shared> shared = shared_;
  const char type = type_;
  const std::size_t size = size_;
  ahead_.emplace_back(index, pool_.submit_quietly([shared, index, type, size] {
    if (shared->cancelled) return DecodedBasket{};
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> read_buffer;
    {
      std::lock_guard<std::mutex> lock(shared->spare_mutex);
      if (!shared->spare.empty()) {
        buffer = std::move(shared->spare.back());
        shared->spare.pop_back();
      }
      if (!shared->spare_reads.empty()) {
        read_buffer = std::move(shared->spare_reads.back());
        shared->spare_reads.pop_back();
      }
    }
    DecodedBasket basket = decode_basket(*shared->file, shared->baskets[index], index,
                                         shared->owner, std::move(buffer), &read_buffer);
    {
      std::lock_guard<std::mutex> lock(shared->spare_mutex);
      shared->spare_reads.push_back(std::move(read_buffer));
    }
    to_native(basket, size, type);
    return basket;
  }));
}

void BranchColumn::enter_basket_of(std::int64_t entry) {
  if (!shared_->file->remote()) return enter_basket(basket_of(entry));
  try {
    enter_basket(basket_of(entry));
  } catch (const RootFileError& error) {
    throw RootFileError(std::string(error.what()) + "; the pass had reached entry " +
                        std::to_string(entry) + " of this file, no results are written");
  }
}

void BranchColumn::enter_basket(std::size_t index) {
  const auto& baskets = shared_->baskets;
  if (index >= baskets.size()) {
    throw RootFileError(shared_->owner.path + ": tree '" + shared_->owner.tree + "': branch '" +
                        shared_->owner.branch + "' has no basket for the entry asked for");
  }
  if (ahead_.empty() || ahead_.front().first != index) {
    // A jump: what was read ahead is of no use.
    ahead_.clear();
    ahead_bytes_ = 0;
    next_to_submit_ = index;
  }
  // Top up in batches, once half of what was read ahead is used, so that the
  // threads are woken once a batch. Without threads in_flight_ is 0: the one
  // basket asked for is decoded now.
  // The baskets read ahead also stop at a budget of bytes, whatever the number
  // of threads, so that a file of large baskets keeps memory flat; the one
  // asked for is always read.
  if (ahead_.size() <= in_flight_ / 2) {
    // The batch's records are asked for together before its jobs read them
    // one by one: a remote file then answers the batch in one round trip.
    std::size_t end = next_to_submit_;
    std::uint64_t bytes = ahead_bytes_;
    std::vector<std::pair<std::uint64_t, std::size_t>> records;
    while (ahead_.size() + (end - next_to_submit_) < in_flight_ + 1 && end < baskets.size() &&
           ((ahead_.empty() && end == next_to_submit_) ||
            bytes + bytes_of(baskets[end]) <= kReadAheadBytes)) {
      bytes += bytes_of(baskets[end]);
      if (!baskets[end].embedded && baskets[end].nbytes > 0)
        records.emplace_back(baskets[end].seek, static_cast<std::size_t>(baskets[end].nbytes));
      ++end;
    }
    if (records.size() > 1) shared_->file->prefetch(records);
    while (next_to_submit_ < end) submit_next();
    pool_.wake();
  }
  std::future<DecodedBasket> next = std::move(ahead_.front().second);
  ahead_bytes_ -= bytes_of(baskets[ahead_.front().first]);
  ahead_.pop_front();
  current_.reset();  // keeps no entry range should get() throw
  auto decoded = std::make_unique<DecodedBasket>(next.get());
  // The buffer of a basket let go returns to the spares, from whichever
  // thread lets go of it last.
  const std::size_t spares = in_flight_ + 2;
  current_ = std::shared_ptr<const DecodedBasket>(
      decoded.release(), [shared = shared_, spares](const DecodedBasket* basket) {
        std::unique_ptr<DecodedBasket> owned(const_cast<DecodedBasket*>(basket));
        if (owned->values.capacity() == 0) return;
        std::lock_guard<std::mutex> lock(shared->spare_mutex);
        if (shared->spare.size() >= spares) return;
        // A deleter must not throw: without room for one more spare the
        // buffer is simply freed.
        try {
          shared->spare.push_back(std::move(owned->values));
        } catch (const std::bad_alloc&) {
        }
      });
  current_index_ = index;
}

}  // namespace qel_root_subset
