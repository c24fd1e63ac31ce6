#include "qel_root_subset/BranchColumn.h"

#include <algorithm>
#include <cstring>

#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/RootFileError.h"
#include "qel_root_subset/WorkerPool.h"

namespace qel_root_subset {

namespace {

template <typename T>
T big_endian(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits = bits << 8 | p[i];
  T value;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&value, &bits, 8);
  } else if constexpr (sizeof(T) == 4) {
    const auto narrow = static_cast<std::uint32_t>(bits);
    std::memcpy(&value, &narrow, 4);
  } else if constexpr (sizeof(T) == 2) {
    const auto narrow = static_cast<std::uint16_t>(bits);
    std::memcpy(&value, &narrow, 2);
  } else {
    const auto narrow = static_cast<std::uint8_t>(bits);
    std::memcpy(&value, &narrow, 1);
  }
  return value;
}

template <typename T, T Slot::*member>
void store(const std::uint8_t* p, Slot& slot) {
  slot.*member = big_endian<T>(p);
}

void store_bool(const std::uint8_t* p, Slot& slot) {
  slot.o = *p != 0;
}

void (*store_for(char type))(const std::uint8_t*, Slot&) {
  switch (type) {
    case 'B':
      return store<char, &Slot::c>;
    case 'b':
      return store<unsigned char, &Slot::uc>;
    case 'S':
      return store<short, &Slot::s>;
    case 's':
      return store<unsigned short, &Slot::us>;
    case 'I':
      return store<int, &Slot::i>;
    case 'i':
      return store<unsigned int, &Slot::ui>;
    case 'L':
      return store<long long, &Slot::l>;
    case 'l':
      return store<unsigned long long, &Slot::ul>;
    case 'F':
      return store<float, &Slot::f>;
    case 'D':
      return store<double, &Slot::d>;
    case 'O':
      return store_bool;
    default:
      return nullptr;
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
      size_(static_cast<std::size_t>(value_size_of_letter(type))),
      store_(store_for(type)) {
  shared_->file = std::move(file);
  shared_->owner = std::move(owner);
  shared_->owner.value_size = static_cast<int>(size_);
  shared_->baskets = std::move(baskets);
  current_.first_entry = 0;
  current_.entries = 0;
}

BranchColumn::~BranchColumn() {
  // Jobs still queued return at once; those running finish on their own data.
  shared_->cancelled = true;
}

std::size_t BranchColumn::basket_of(std::int64_t entry) const {
  const auto& baskets = shared_->baskets;
  // Most reads go on to the next basket.
  const std::size_t next = current_index_ + 1;
  if (current_.entries > 0 && next < baskets.size() && entry >= baskets[next].first_entry &&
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

void BranchColumn::submit_next() {
  const std::size_t index = next_to_submit_++;
  std::shared_ptr<Shared> shared = shared_;
  ahead_.emplace_back(index, pool_.submit([shared, index] {
    if (shared->cancelled) return DecodedBasket{};
    return decode_basket(*shared->file, shared->baskets[index], index, shared->owner);
  }));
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
    next_to_submit_ = index;
  }
  // Without threads in_flight_ is 0: the one basket asked for is decoded now.
  while (ahead_.size() < in_flight_ + 1 && next_to_submit_ < baskets.size()) submit_next();
  std::future<DecodedBasket> next = std::move(ahead_.front().second);
  ahead_.pop_front();
  current_ = DecodedBasket{};  // keeps the entry range empty should get() throw
  current_ = next.get();
  current_index_ = index;
}

}  // namespace qel_root_subset
