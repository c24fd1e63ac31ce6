#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

// Whole lines of a text tree, cut from the file for one worker to parse, with
// the number of the chunk's first line in the file.
struct TextChunk {
  std::string text;
  long first_line = 0;
};

// The entries of one chunk: `rows` entries of one Slot per branch, back to back.
// A malformed row ends the chunk: `error` then holds the message, with the
// file and the line, and the rows before it are there.
struct ParsedRows {
  std::vector<Slot> values;
  long long rows = 0;
  std::string error;
};

// Parses every entry line of `chunk`; `path` names the file in the message of
// a malformed row.
ParsedRows parse_chunk(const TextChunk& chunk, const std::vector<Branch>& branches,
                       const std::string& path);

// Cuts a text tree file into chunks of whole lines of about `chunk_size` bytes,
// in file order, from the byte where its rows begin.
class TextChunkCutter {
 public:
  static constexpr std::size_t kDefaultChunkSize = std::size_t{1} << 20;

  // Throws TextTreeError when the file cannot be opened.
  TextChunkCutter(const std::string& path, std::uint64_t rows_begin, long first_line,
                  std::size_t chunk_size = kDefaultChunkSize);
  ~TextChunkCutter();
  TextChunkCutter(const TextChunkCutter&) = delete;
  TextChunkCutter& operator=(const TextChunkCutter&) = delete;

  // The next chunk; false at the end of the file. Throws TextTreeError when
  // the file cannot be read or a line is longer than rows ever are.
  bool next(TextChunk& chunk);

 private:
  // Appends up to `n` bytes of the file to carry_; false at its end.
  bool read_more(std::size_t n);

  std::string path_;
  int fd_ = -1;
  std::size_t chunk_size_;
  std::string carry_;  // bytes read after the last cut
  long next_line_;
  bool at_end_ = false;
};

}  // namespace qel_root_subset
