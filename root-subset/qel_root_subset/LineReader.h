#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel_root_subset {

// Reads a file line by line through one large buffer filled with read(2). A
// line longer than the buffer grows it, up to kMaxLineLength.
class LineReader {
 public:
  // Rows are far shorter; a longer line (a binary file) is an error, not memory.
  static constexpr std::size_t kMaxLineLength = std::size_t{16} << 20;

  explicit LineReader(std::size_t buffer_size);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` (closing any earlier file) to read from byte `offset`; false
  // with error() set when it cannot be opened.
  bool open(const std::string& path, std::uint64_t offset = 0);
  const std::string& error() const { return error_; }

  // The next line without its '\n', valid until the next call; false at the end
  // of the file. Throws TextTreeError when reading fails or a line is too long.
  bool next_line(std::string_view& line);
  // Number of the line last returned, from 1 (counted from the opening offset).
  long line_number() const { return line_number_; }
  // Whether the line last returned was ended by a '\n' (false for a last line
  // cut short by the end of the file).
  bool line_ended() const { return line_ended_; }
  // Hands the line last returned out again at the next call (once, before any
  // other call).
  void unread();
  // File offset of the first byte not yet returned.
  std::uint64_t position() const { return buffer_offset_ + begin_; }

 private:
  void close();
  void fill();

  std::string path_;
  std::string error_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::uint64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  std::size_t begin_ = 0;            // first unread byte
  std::size_t end_ = 0;              // end of the bytes read
  bool at_eof_ = false;
  long line_number_ = 0;
  std::size_t last_begin_ = 0;  // where the line last returned starts in buffer_
  bool line_ended_ = true;
};

}  // namespace qel_root_subset
