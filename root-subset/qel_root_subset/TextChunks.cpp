#include "qel_root_subset/TextChunks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "qel_root_subset/Geant4CsvFormat.h"
#include "qel_root_subset/LineReader.h"
#include "qel_root_subset/TextTreeError.h"
#include "root-io/bytes/FileIdentity.h"

namespace qel_root_subset {

TextChunks::TextChunks(const std::string& path, std::uint64_t rows_begin, std::size_t chunk_size)
    : path_(path), begin_(rows_begin), chunk_size_(std::max<std::size_t>(chunk_size, 1)) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw TextTreeError("cannot open '" + path + "': " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    ::close(fd_);
    throw TextTreeError("cannot read '" + path + "': " + std::strerror(error));
  }
  identity_ = identity_of(info);
  end_ = std::max<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), begin_);
  count_ = static_cast<std::size_t>((end_ - begin_ + chunk_size_ - 1) / chunk_size_);
}

TextChunks::~TextChunks() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TextChunks::read_at(std::uint64_t offset, std::size_t n, std::string& out) const {
  const std::size_t before = out.size();
  out.resize(before + n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, out.data() + before + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw TextTreeError(path_ + ": cannot read: " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(before + got);
  return got;
}

ParsedRows TextChunks::parse(std::size_t k, const RowFormat& format) const {
  ParsedRows parsed;
  const std::uint64_t range_begin = begin_ + k * chunk_size_;
  const std::uint64_t range_end = std::min<std::uint64_t>(range_begin + chunk_size_, end_);
  // A buffer of a chunk parsed before, handed back on the way out. Not a
  // thread_local: glibc aborts a thread whose thread_local cannot be
  // registered for lack of memory.
  std::string text;
  {
    std::lock_guard<std::mutex> lock(spare_mutex_);
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  struct GiveBack {
    const TextChunks& chunks;
    std::string& text;
    ~GiveBack() {
      text.clear();
      std::lock_guard<std::mutex> lock(chunks.spare_mutex_);
      try {
        if (chunks.spare_.size() < 64) chunks.spare_.push_back(std::move(text));
      } catch (const std::bad_alloc&) {
        // No room to keep it: the next chunk allocates its own.
      }
    }
  } give_back{*this, text};
  // The range and one byte before it (does a line start at its first byte?),
  // then on to the end of the last line that starts in it.
  const std::uint64_t from = range_begin > begin_ ? range_begin - 1 : range_begin;
  read_at(from, static_cast<std::size_t>(range_end - from), text);
  std::size_t start = 0;
  if (range_begin > begin_) {
    // Skip the line that began before the range: it is the previous chunk's.
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos || newline + 1 >= text.size()) return parsed;
    start = newline + 1;
  }
  std::size_t searched = text.size();
  bool too_long = false;
  while (text.empty() || text.back() != '\n') {
    if (text.size() - start > LineReader::kMaxLineLength) {
      // A line this long is no row: keep the whole lines before it.
      too_long = true;
      const std::size_t last = text.rfind('\n');
      text.resize(last == std::string::npos || last < start ? start : last + 1);
      break;
    }
    if (read_at(from + text.size(), 65536, text) == 0) break;  // the file's last line
    const std::size_t newline = text.find('\n', searched);
    if (newline != std::string::npos) {
      text.resize(newline + 1);
      break;
    }
    searched = text.size();
  }
  // A file written to while it is read (a run still writing it, a copy still
  // under way) holds other rows than those counted.
  if (identity_of_descriptor(fd_) != identity_)
    throw TextTreeError(changed_file_message(path_, "while it was read"));

  const std::size_t width = format.branches.size();
  const std::string_view all(text.data() + start, text.size() - start);
  auto& values = parsed.values;
  // Room for one entry a line, not for as many values as the bytes could hold:
  // a row of 40 000 values is one line of some 80 000 bytes.
  const auto lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
  values.reserve(width * lines);
  // The rows go to values[0, used). The vector is grown a block of rows at a
  // time, within what was reserved, and cut to `used` at the end, rather than
  // by one row per row, which cost a call into the vector for every row.
  constexpr std::size_t kRowsPerGrowth = 1024;
  std::size_t used = 0;
  std::string error;
  std::size_t line_begin = 0;
  while (line_begin < all.size()) {
    std::size_t line_end = all.find('\n', line_begin);
    if (line_end == std::string_view::npos) line_end = all.size();
    const std::string_view line = all.substr(line_begin, line_end - line_begin);
    if (!skips_line(line, format)) {
      if (used + width > values.size()) {
        const std::size_t room = values.capacity() - values.size();
        values.resize(values.size() + std::max(width, std::min(room, width * kRowsPerGrowth)));
      }
      const bool cut = format.is_csv() && line_end == all.size() && !too_long;
      if (cut) error = cut_line_message();
      if (cut || !parse_row(line, format, values.data() + used, error)) {
        values.resize(used);
        parsed.error_line = parsed.lines;
        parsed.error = error;
        return parsed;
      }
      used += width;
      ++parsed.rows;
    }
    ++parsed.lines;
    line_begin = line_end + 1;
  }
  values.resize(used);
  if (too_long) {
    parsed.error_line = parsed.lines;
    parsed.error = "line is longer than " + std::to_string(LineReader::kMaxLineLength >> 20) +
                   " MiB; is this a text tree?";
  }
  return parsed;
}

}  // namespace qel_root_subset
