#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RemoteClient.h"

namespace XrdCl {
class File;
}

namespace qel_remote {

// One file on an XRootD server, open for reading. Reads may come from several
// threads at once. Every error is a RemoteError naming the URL.
class RemoteFile {
 public:
  // Opens `url`, which gives its size and time: one round trip.
  explicit RemoteFile(const std::string& url);
  ~RemoteFile();
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;

  const std::string& url() const { return url_; }
  std::uint64_t size() const { return size_; }
  // The modification time the server gives, in seconds since 1970.
  std::int64_t modification_time() const { return mtime_; }

  // Reads `length` bytes at `offset` into `out`, which holds them; `what` is
  // named should it fail.
  void read(std::uint64_t offset, std::size_t length, std::uint8_t* out,
            const std::string& what) const;
  // read(), giving what went wrong ("" when nothing did) rather than throwing.
  std::string try_read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const;

  // A range to read into memory that stays valid until the read is over.
  struct Range {
    std::uint64_t offset;
    std::size_t length;
    std::uint8_t* out;
  };
  // Sends vector reads of `ranges` (as few requests as the protocol's limits
  // allow) and returns at once. The future gives "" once every byte is in,
  // else what went wrong.
  std::shared_future<std::string> read_ranges(const std::vector<Range>& ranges) const;

  // The file's first bytes (256, or all of a smaller file), read once: what
  // tells a ROOT file and holds its UUID.
  const std::vector<std::uint8_t>& first_bytes() const;

 private:
  std::string url_;
  std::unique_ptr<XrdCl::File> file_;
  std::uint64_t size_ = 0;
  std::int64_t mtime_ = 0;
  mutable std::once_flag first_once_;
  mutable std::vector<std::uint8_t> first_;
  // Vector reads not yet answered, waited for before the file is closed.
  mutable std::mutex pending_mutex_;
  mutable std::vector<std::shared_future<std::string>> pending_;
};

// `url`, opened, or the same file when it was one of the last few opened: a
// run looks at each input several times in a row (checked, counted, its
// identity taken, its branches checked), which then costs one opening.
std::shared_ptr<const RemoteFile> open_remote_file(const std::string& url);

// The size and time of `url` without opening it (one round trip).
struct RemoteStat {
  std::uint64_t size = 0;
  std::int64_t modification_time = 0;
};
RemoteStat stat_remote(const std::string& url);

}  // namespace qel_remote
