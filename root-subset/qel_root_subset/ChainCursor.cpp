/*
 * Maps a global entry number of a chain to a file and a row within it, and reads that row. Rows
 * come from a forward-only reader, so the cursor tracks how many it has consumed and reopens the
 * file to step back. Callers locate an entry, enter its file, then read the local number.
 */
#include "qel_root_subset/ChainCursor.h"

#include <string>

#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

bool ChainCursor::locate(Long64_t entry, Int_t& file, Long64_t& local) {
  // The open file's range answers at once: with file_begin_ 100 and file_end_ 150, entry 120 is
  // local entry 20.
  if (file_index_ >= 0 && entry >= file_begin_ && entry < file_end_) {
    file = file_index_;
    local = entry - file_begin_;
    return true;
  }
  Long64_t begin = 0;
  for (std::size_t i = 0; i < chain_.files_.size(); ++i) {
    const Long64_t end = begin + chain_.EntriesOfFile(i);
    if (entry < end) {
      file = static_cast<Int_t>(i);
      local = entry - begin;
      return true;
    }
    begin = end;
  }
  return false;
}

void ChainCursor::open_file(Int_t file) {
  const std::size_t index = static_cast<std::size_t>(file);
  file_index_ = -1;  // stays so if opening throws
  file_.open_tree(chain_.files_[index].path, chain_.name_);
  Long64_t begin = 0;
  for (std::size_t i = 0; i < index; ++i) begin += chain_.EntriesOfFile(i);
  file_begin_ = begin;
  file_end_ = begin + chain_.EntriesOfFile(index);
  next_local_ = 0;
  slots_.assign(file_.branches().size(), Slot{});
  file_index_ = file;
}

bool ChainCursor::enter(Int_t file) {
  if (file == file_index_) return false;
  open_file(file);
  return true;
}

void ChainCursor::read(Long64_t local) {
  if (local < next_local_) {
    // Backwards: start the file again and skip forward.
    const std::vector<Branch> before = file_.branches();
    open_file(file_index_);
    // The caller is not told of this reopening, as enter() would tell it, so its slots must still
    // match the same branches.
    if (file_.branches() != before) {
      throw TextTreeError(file_.path() + ": changed while it was read");
    }
  }
  while (next_local_ < local) {
    if (!file_.read_entry(nullptr)) break;
    ++next_local_;
  }
  if (next_local_ == local && file_.read_entry(slots_.data())) {
    ++next_local_;
    chain_.tree_number_ = file_index_;
    return;
  }
  const Long64_t counted = file_end_ - file_begin_;
  // Forgetting the file makes a later enter() open it afresh.
  file_index_ = -1;
  throw TextTreeError(file_.path() + ": holds " + std::to_string(file_.entries_read()) +
                      " entries, fewer than the " + std::to_string(counted) +
                      " counted when it was added; was it changed since?");
}

}  // namespace qel_root_subset
