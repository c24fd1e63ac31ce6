/*
 * Hands out a file's lines as views into one buffer, which is refilled with read(2) when the
 * unread bytes hold no '\n'. Those bytes lie from begin_ up to end_: next_line() consumes them,
 * and fill() moves them to the front, so a refill invalidates the view given out before. open()
 * resets all of this state, and next_line() returns false until it has succeeded.
 */
#include "qel_root_subset/LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

// An empty buffer could never grow by doubling, and a read of 0 bytes would look like the end of
// the file.
LineReader::LineReader(std::size_t buffer_size) : buffer_(buffer_size > 0 ? buffer_size : 1) {}

LineReader::~LineReader() {
  close();
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LineReader::open(const std::string& path, std::uint64_t offset) {
  close();
  path_ = path;
  begin_ = end_ = 0;
  buffer_offset_ = offset;
  at_eof_ = false;
  line_number_ = 0;
  last_begin_ = 0;
  line_ended_ = true;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  // A folder opens, but cannot be read: refuse it here like a missing file.
  struct stat status;
  if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
    close();
    error_ = "cannot open '" + path + "': " + std::strerror(EISDIR);
    return false;
  }
  if (offset > 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    // The message is built before close(), which may change errno.
    error_ = "cannot seek in '" + path + "': " + std::strerror(errno);
    close();
    return false;
  }
  error_.clear();
  return true;
}

// Moves the unread bytes to the front and appends what read(2) gives.
void LineReader::fill() {
  const std::size_t rest = end_ - begin_;
  if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, rest);
  // Moving the bytes must not change position(), the sum of both fields: an offset of 1000 with
  // begin_ 90 becomes 1090 with begin_ 0.
  buffer_offset_ += begin_;
  begin_ = 0;
  end_ = rest;
  if (end_ == buffer_.size()) {
    if (rest >= kMaxLineLength) {
      throw TextTreeError(path_ + ":" + std::to_string(line_number_ + 1) +
                          ": line is longer than " + std::to_string(kMaxLineLength >> 20) +
                          " MiB; is this a text tree?");
    }
    // One unfinished line fills the whole buffer, so without more room read(2) would be asked for
    // 0 bytes.
    buffer_.resize(buffer_.size() * 2);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return;
    }
    if (n == 0) {
      at_eof_ = true;
      return;
    }
    if (errno != EINTR) {
      throw TextTreeError(path_ + ": cannot read: " + std::strerror(errno));
    }
  }
}

bool LineReader::next_line(std::string_view& line) {
  if (fd_ < 0) return false;
  std::size_t searched = begin_;  // bytes before this hold no '\n'
  for (;;) {
    const char* data = buffer_.data();
    const void* newline = std::memchr(data + searched, '\n', end_ - searched);
    if (newline != nullptr) {
      const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
      line = std::string_view(data + begin_, stop - begin_);
      last_begin_ = begin_;
      line_ended_ = true;
      begin_ = stop + 1;
      ++line_number_;
      return true;
    }
    if (at_eof_) {
      // A file that ends in '\n' gives no extra empty line after it.
      if (begin_ == end_) return false;
      line = std::string_view(data + begin_, end_ - begin_);
      last_begin_ = begin_;
      line_ended_ = false;
      begin_ = end_;
      ++line_number_;
      return true;
    }
    // fill() moves the line's start to 0, so the search resumes at the length already scanned:
    // with begin_ 90 and end_ 100 it goes on at 10, and no byte is searched twice.
    const std::size_t searched_rest = end_ - begin_;
    fill();
    searched = searched_rest;
  }
}

// Stepping begin_ back takes position() back to the line's start as well.
void LineReader::unread() {
  // The line's bytes are still in the buffer: only next_line() moves them.
  if (line_number_ == 0) return;
  begin_ = last_begin_;
  --line_number_;
}

}  // namespace qel_root_subset
