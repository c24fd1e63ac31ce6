#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qel_root_subset {

class RemoteBytes;

// A file's bytes, read at given offsets (pread, so that several threads may
// read at once). Knows nothing of what the bytes mean. The file is local, in
// memory, or on an XRootD server (a root:// or xroot:// URL).
class FileBytes {
 public:
  // Opens `path`, a local path or a URL; throws RootFileError ("path: cannot
  // open: reason").
  explicit FileBytes(const std::string& path);
  // Bytes already in memory, known by `name` in messages (fuzzing, tests):
  // nothing is opened and they never change.
  FileBytes(std::string name, std::vector<std::uint8_t> content);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  const std::string& path() const { return path_; }
  std::uint64_t size() const { return size_; }
  // Tells this file's content apart from any other's, and from this file's own
  // after a change: device, inode, size and modification time (for a URL: the
  // URL, size and time the server gives).
  const std::string& identity() const { return identity_; }
  // Throws RootFileError, naming `what`, when the file no longer has the
  // identity it had when opened: it grew or was rewritten while read. A remote
  // file is not asked again (a round trip a basket): it was checked when opened.
  void check_unchanged(const std::string& what) const;
  bool remote() const { return remote_ != nullptr; }

  // Reads `length` bytes at `offset` into `out` (resized). Throws RootFileError
  // naming `what` when the range passes the end of the file or the read fails.
  void read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out,
            const std::string& what) const;
  // Says that the ranges (offset, length) are about to be read, each by one
  // read(): a remote file asks for them all in one request. Does nothing for
  // the others.
  void prefetch(const std::vector<std::pair<std::uint64_t, std::size_t>>& ranges) const;

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string identity_;
  std::vector<std::uint8_t> memory_;     // the bytes, when there is no file
  std::unique_ptr<RemoteBytes> remote_;  // the file, when it is on a server
};

}  // namespace qel_root_subset
