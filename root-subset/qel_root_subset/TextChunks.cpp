#include "qel_root_subset/TextChunks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "qel_root_subset/LineReader.h"
#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

ParsedRows parse_chunk(const TextChunk& chunk, const std::vector<Branch>& branches,
                       const std::string& path) {
  ParsedRows parsed;
  const std::size_t width = branches.size();
  const std::string_view text = chunk.text;
  // Rows are rarely shorter than 8 bytes: reserve once instead of growing.
  parsed.values.reserve(width * (text.size() / 8 + 1));
  std::string error;
  long line_number = chunk.first_line;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(begin, end - begin);
    if (!is_blank_or_comment(line)) {
      parsed.values.resize(parsed.values.size() + width);
      if (!parse_row(line, branches, parsed.values.data() + parsed.values.size() - width, error)) {
        parsed.values.resize(parsed.values.size() - width);
        parsed.error = path + ":" + std::to_string(line_number) + ": " + error;
        return parsed;
      }
      ++parsed.rows;
    }
    ++line_number;
    begin = end + 1;
  }
  return parsed;
}

TextChunkCutter::TextChunkCutter(const std::string& path, std::uint64_t rows_begin, long first_line,
                                 std::size_t chunk_size)
    : path_(path), chunk_size_(std::max<std::size_t>(chunk_size, 1)), next_line_(first_line) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw TextTreeError("cannot open '" + path + "': " + std::strerror(errno));
  if (::lseek(fd_, static_cast<off_t>(rows_begin), SEEK_SET) < 0) {
    const int error = errno;
    ::close(fd_);
    throw TextTreeError("cannot seek in '" + path + "': " + std::strerror(error));
  }
}

TextChunkCutter::~TextChunkCutter() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextChunkCutter::read_more(std::size_t n) {
  const std::size_t before = carry_.size();
  carry_.resize(before + n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, carry_.data() + before + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw TextTreeError(path_ + ": cannot read: " + std::strerror(errno));
    if (r == 0) {
      at_end_ = true;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  carry_.resize(before + got);
  return got > 0;
}

bool TextChunkCutter::next(TextChunk& chunk) {
  if (carry_.size() < chunk_size_ && !at_end_) read_more(chunk_size_ - carry_.size() + 4096);
  // Cut after the last whole line; a line longer than the chunk makes it grow.
  std::size_t cut = carry_.rfind('\n');
  while (cut == std::string::npos && !at_end_) {
    if (carry_.size() > LineReader::kMaxLineLength) {
      throw TextTreeError(path_ + ":" + std::to_string(next_line_) + ": line is longer than " +
                          std::to_string(LineReader::kMaxLineLength >> 20) +
                          " MiB; is this a text tree?");
    }
    const std::size_t searched = carry_.size();
    read_more(chunk_size_);
    const std::size_t found = carry_.find('\n', searched);
    if (found != std::string::npos) cut = carry_.rfind('\n');
  }
  if (carry_.empty()) return false;
  const std::size_t length = cut == std::string::npos ? carry_.size() : cut + 1;
  chunk.first_line = next_line_;
  chunk.text.assign(carry_, 0, length);
  carry_.erase(0, length);
  next_line_ += static_cast<long>(std::count(chunk.text.begin(), chunk.text.end(), '\n'));
  return true;
}

}  // namespace qel_root_subset
