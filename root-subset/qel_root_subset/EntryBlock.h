#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Rtypes.h"

namespace qel_root_subset {

class ReaderValueBase;

// Where a block holds one branch's values: the value of the block's first entry
// at `base`, each next entry's `stride` bytes further, in this machine's byte
// order, of type letter `type` (a Bool_t as one byte, 0 or 1).
struct ColumnView {
  const unsigned char* base = nullptr;
  std::size_t stride = 0;
  char type = '\0';
};

// What a tree source holds of its bound branches around an entry: entries
// [first, end) of its file, one view per bind() call in the order of the calls,
// and the buffers that hold them.
struct ColumnBlock {
  Long64_t first = 0;
  Long64_t end = 0;
  std::vector<ColumnView> views;
  std::vector<std::shared_ptr<const void>> keep;
};

// A block as the reader hands it on: entries [first, end) of the chain, and
// the view of each of the reader's values. The block keeps its buffers alive
// however long it is held, on any thread; the values never change.
struct EntryBlock {
  Long64_t first = 0;
  Long64_t end = 0;
  std::vector<std::pair<const ReaderValueBase*, ColumnView>> columns;
  std::vector<std::shared_ptr<const void>> keep;

  const ColumnView* view_of(const ReaderValueBase* value) const {
    for (const auto& [owner, view] : columns)
      if (owner == value) return &view;
    return nullptr;
  }
};

// Told by the reader, on its own thread, of each block of entries it enters,
// so that a consumer can work on whole blocks while the reader's caller goes on
// entry by entry (a bundled-reader extension: ROOT's TTreeReader has none).
class EntryBlockSink {
 public:
  virtual ~EntryBlockSink() = default;
  // The reader entered `block`; its entries are read one by one afterwards.
  virtual void Take(std::shared_ptr<const EntryBlock> block) = 0;
  // The reader stops: a load failed (an exception follows, unless this
  // throws one of its own) or it found no next entry.
  virtual void Interrupted() = 0;
};

}  // namespace qel_root_subset
