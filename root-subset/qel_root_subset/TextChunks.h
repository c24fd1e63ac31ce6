#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

// The entries of one chunk of a text tree: `rows` entries of one Slot per
// branch, back to back, and the number of lines the chunk holds. A malformed
// row (or a line too long to be one) ends the chunk: `error` then says what is
// wrong, `error_line` is its line counted from the chunk's first, and the rows
// before it are there. A CSV ntuple's last line without its '\n' is such an
// error too.
struct ParsedRows {
  std::vector<Slot> values;
  long long rows = 0;
  long lines = 0;
  long error_line = 0;
  std::string error;
};

// A text tree's rows cut into chunks by byte ranges, for workers to read and
// parse on their own: chunk k holds the lines that start in its range
// [begin + k*size, begin + (k+1)*size), read on to the end of the last one. So
// no chunk depends on another, and the lines, counted per chunk, add up to the
// file's line numbers when the chunks are taken in order.
class TextChunks {
 public:
  static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

  // Opens `path`, whose rows start at byte `rows_begin`. Throws TextTreeError
  // when it cannot be opened.
  TextChunks(const std::string& path, std::uint64_t rows_begin,
             std::size_t chunk_size = kDefaultChunkSize);
  ~TextChunks();
  TextChunks(const TextChunks&) = delete;
  TextChunks& operator=(const TextChunks&) = delete;

  std::size_t count() const { return count_; }
  // The identity (FileIdentity.h) of the file as opened.
  const std::string& identity() const { return identity_; }
  // Reads and parses chunk `k`. Throws TextTreeError when the file cannot be
  // read or changed since it was opened. Safe to call from several threads at
  // once.
  ParsedRows parse(std::size_t k, const RowFormat& format) const;

 private:
  // Reads up to `n` bytes at `offset` onto the end of `out`; the count read.
  std::size_t read_at(std::uint64_t offset, std::size_t n, std::string& out) const;

  std::string path_;
  int fd_ = -1;
  std::uint64_t begin_;
  std::uint64_t end_;  // the file's size when opened
  std::size_t chunk_size_;
  std::size_t count_;
  std::string identity_;
  // Text buffers of chunks parsed, for the next ones to read into.
  mutable std::mutex spare_mutex_;
  mutable std::vector<std::string> spare_;
};

}  // namespace qel_root_subset
