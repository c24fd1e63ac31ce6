#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace atomic_write {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes `size` bytes to `fd`, at *offset (advanced) when `offset` is given,
// retrying after a signal; on failure `error` is set to the errno.
void write_all(int fd, const void* data, std::size_t size, std::uint64_t* offset, int& error);

}  // namespace atomic_write
