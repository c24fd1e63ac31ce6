#pragma once

#include <vector>

#include "Rtypes.h"
#include "TChain.h"
#include "qel_root_subset/TextTreeFile.h"

namespace qel_root_subset {

// A reader's position in a chain: the file open for reading and the values of
// the entry last read from it.
class ChainCursor {
 public:
  explicit ChainCursor(TChain& chain) : chain_(chain) {}

  // Finds the file holding global `entry` and the entry's number within it;
  // false when the chain has no such entry. Counts files as needed.
  bool locate(Long64_t entry, Int_t& file, Long64_t& local);
  // Opens `file` unless it is the one open; true when a file was opened, so
  // that values must be pointed at its branches again.
  bool enter(Int_t file);
  // Reads entry `local` of the open file into slots(); reopens the file to go
  // backwards. Throws TextTreeError when the file has fewer rows than counted.
  void read(Long64_t local);

  const std::vector<Branch>& branches() const { return file_.branches(); }
  std::vector<Slot>& slots() { return slots_; }
  // First global entry of the open file (0 before any).
  Long64_t file_begin() const { return file_begin_; }
  Long64_t total_entries() const { return chain_.GetEntries(); }

 private:
  void open_file(Int_t file);

  TChain& chain_;
  TextTreeFile file_;
  Int_t file_index_ = -1;
  Long64_t file_begin_ = 0;
  Long64_t file_end_ = 0;
  Long64_t next_local_ = 0;  // entries of the open file read so far
  std::vector<Slot> slots_;
};

}  // namespace qel_root_subset
