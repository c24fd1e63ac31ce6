/*
 * Serves byte ranges from a remote URL, a local file or a buffer in memory. The constructors
 * choose the source and set its size and identity; read checks each range against that size before
 * it goes to the source. For a local file, check_unchanged compares the descriptor's present
 * identity with the one taken at opening.
 */
#include "root-io/bytes/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "RemoteUrl.h"
#include "root-io/bytes/FileIdentity.h"
#include "root-io/bytes/RemoteBytes.h"
#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

FileBytes::FileBytes(const std::string& path) : path_(path) {
  if (qel_remote::is_remote_url(path)) {
    remote_ = std::make_unique<RemoteBytes>(path);
    size_ = remote_->size();
    identity_ = "remote " + path + " size " + std::to_string(size_) + " time " +
                std::to_string(remote_->modification_time());
    return;
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw RootFileError(path + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    // Saved because close may overwrite errno. The close is needed here, since a constructor that
    // throws never runs the destructor.
    const int error = errno;
    ::close(fd_);
    throw RootFileError(path + ": cannot read its size: " + std::strerror(error));
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  identity_ = identity_of(info);
}

FileBytes::FileBytes(std::string name, std::vector<std::uint8_t> content)
    : path_(std::move(name)), size_(content.size()), memory_(std::move(content)) {
  identity_ = "memory " + path_;
}

void FileBytes::check_unchanged(const std::string& what) const {
  if (fd_ < 0) return;  // memory, or a remote file
  if (identity_of_descriptor(fd_) != identity_)
    throw RootFileError(changed_file_message(path_, "while " + what + " was read"));
}

FileBytes::~FileBytes() {
  if (fd_ >= 0) ::close(fd_);
}

void FileBytes::read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out,
                     const std::string& what) const {
  // Subtracting avoids the overflow that offset + length could have. With size 100 and offset 90,
  // a length of 20 exceeds the 10 bytes left.
  if (offset > size_ || length > size_ - offset) {
    throw RootFileError(path_ + ": " + what + " at byte " + std::to_string(offset) + " (" +
                        std::to_string(length) + " bytes) ends past the end of the file (" +
                        std::to_string(size_) + " bytes): the file is truncated or damaged");
  }
  if (remote_) {
    remote_->read(offset, length, out, what);
    return;
  }
  // Replaces the contents of `out`, rather than appending to them.
  out.resize(length);
  if (fd_ < 0) {
    if (length > 0) std::memcpy(out.data(), memory_.data() + offset, length);
    return;
  }
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so the loop continues from where it stopped.
  while (done < length) {
    const ssize_t n =
        ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the file now ends before the size taken at opening; errno says nothing then.
    if (n <= 0) {
      throw RootFileError(path_ + ": cannot read " + what + " at byte " +
                          std::to_string(offset + done) + ": " +
                          (n == 0 ? "the file ended early" : std::strerror(errno)));
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace qel_root_subset

namespace qel_root_subset {

// Does nothing for local files and memory.
void FileBytes::prefetch(const std::vector<std::pair<std::uint64_t, std::size_t>>& ranges) const {
  if (remote_) remote_->prefetch(ranges);
}

}  // namespace qel_root_subset
