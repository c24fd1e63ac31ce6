#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sample {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw OutputError("cannot create '" + path_ + "': " + std::strerror(errno) +
                      " (check that the folder exists and is writable)");
  }
  struct stat info {};
  regular_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputFile::commit() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("cannot close", errno);
  committed_ = true;
}

void OutputFile::fail(const std::string& what, int error) {
  const bool removes_partial_file = regular_;
  discard();
  throw OutputError(what + " '" + path_ + "': " + std::strerror(error) +
                    (removes_partial_file ? " (the partial file was removed)" : ""));
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (regular_) {
    ::unlink(path_.c_str());
    regular_ = false;
  }
}

}  // namespace sample
