/*
 * Serves a field's values from decoded pages, kept in a queue of futures in piece order. Entering
 * an entry outside the current piece finds its piece, tops up the queue with worker jobs and waits
 * for the front one. The jobs share the file, the piece list and a cancel flag with the column,
 * and use nothing else of it.
 */
#include "qel_root_subset/FieldColumn.h"

#include <algorithm>

#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/bytes/Decompression.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/rntuple/Envelope.h"
#include "root-io/rntuple/PageDecode.h"

namespace qel_root_subset::rntuple {

FieldColumn::FieldColumn(std::shared_ptr<const FileBytes> file, std::string where,
                         std::vector<Piece> pieces, char type, WorkerPool& pool)
    : shared_(std::make_shared<Shared>()),
      pool_(pool),
      in_flight_(std::min<std::size_t>(2 * pool.threads(), 32)),
      type_(type),
      size_(static_cast<std::size_t>(value_size_of_letter(type))) {
  shared_->file = std::move(file);
  shared_->where = std::move(where);
  shared_->pieces = std::move(pieces);
}

FieldColumn::~FieldColumn() {
  // A job still queued can outlive the column; the flag makes it return without reading, and its
  // own shared_ptr keeps Shared alive.
  shared_->cancelled = true;
}

void FieldColumn::submit(std::size_t index) {
  std::shared_ptr<Shared> shared = shared_;
  const char type = type_;
  const std::size_t size = size_;
  ahead_.emplace_back(index, pool_.submit_quietly([shared, index, type, size] {
    if (shared->cancelled) return std::vector<std::uint8_t>{};
    return rntuple::read_page(*shared->file, shared->pieces[index], type, size, shared->where);
  }));
}

void FieldColumn::enter_piece_of(std::int64_t entry) {
  const auto& pieces = shared_->pieces;
  // Needs pieces sorted by first entry. With pieces starting at 0, 100 and 250, entry 120 gives
  // the one at 250, so the piece before it, index 1, is the candidate.
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), entry,
                       [](std::int64_t e, const Piece& p) { return e < p.first_entry; });
  if (after == pieces.begin() || entry >= (after - 1)->first_entry + (after - 1)->entries)
    throw RootFileError(shared_->where + ": no page holds entry " + std::to_string(entry));
  const auto index = static_cast<std::size_t>(after - pieces.begin()) - 1;
  if (ahead_.empty() || ahead_.front().first != index) {
    ahead_.clear();  // a jump: what was read ahead is of no use
    next_ = index;
  }
  // Top up once half of what was read ahead is used, to a number of pages and
  // a budget of bytes; pieces that are not stored cost nothing.
  if (ahead_.size() <= in_flight_ / 2) {
    std::uint64_t bytes = 0;
    for (const auto& [i, future] : ahead_)
      bytes += pieces[i].page.size + pieces[i].page.elements * size_;
    bool submitted = false;
    while (next_ < pieces.size() && ahead_.size() < in_flight_ + 1) {
      const Piece& p = pieces[next_];
      const std::uint64_t cost = p.zero ? 0 : p.page.size + p.page.elements * size_;
      // The first piece is queued whatever its cost, or a page above the budget could never be
      // loaded.
      if (!ahead_.empty() && bytes + cost > kReadAheadBytes) break;
      bytes += cost;
      if (p.zero) {
        // A ready, empty future keeps the queue in piece order without a job.
        std::promise<std::vector<std::uint8_t>> none;
        none.set_value({});
        ahead_.emplace_back(next_, none.get_future());
      } else {
        submit(next_);
        submitted = true;
      }
      ++next_;
    }
    if (submitted) pool_.wake();
  }
  auto next = std::move(ahead_.front().second);
  // Popped before get(): if that throws, a retry finds a different front, or none, and submits the
  // page again.
  ahead_.pop_front();
  first_ = end_ = 0;  // keeps the range empty should get() throw
  // A new vector for each piece leaves those handed out by piece() untouched.
  values_ = std::make_shared<const std::vector<std::uint8_t>>(next.get());
  const Piece& piece = pieces[index];
  zero_ = piece.zero;
  if (zero_) std::memset(&slot_, 0, sizeof slot_);
  first_ = piece.first_entry;
  end_ = piece.first_entry + piece.entries;
}

}  // namespace qel_root_subset::rntuple
