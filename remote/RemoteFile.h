#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace qel_remote {

// A remote input that cannot be opened or read; the text names the URL.
class RemoteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file on an XRootD server, open for reading. Reads may come from several
// threads at once. The client behind it lives in a module loaded at the first
// URL opened, so that a run over local files never loads XRootD's client
// (whose start-up takes descriptors and threads, and looks up host names).
// Everything here is inline: the module and the programs share this class
// without sharing any symbol.
class RemoteFile {
 public:
  virtual ~RemoteFile() = default;
  RemoteFile(const RemoteFile&) = delete;
  RemoteFile& operator=(const RemoteFile&) = delete;

  const std::string& url() const { return url_; }
  std::uint64_t size() const { return size_; }
  // The modification time the server gives, in seconds since 1970.
  std::int64_t modification_time() const { return mtime_; }

  // Reads `length` bytes at `offset` into `out`, which holds them; gives what
  // went wrong, "" when nothing did.
  virtual std::string try_read(std::uint64_t offset, std::size_t length,
                               std::uint8_t* out) const = 0;

  // A range to read into memory that stays valid until the read is over.
  struct Range {
    std::uint64_t offset;
    std::size_t length;
    std::uint8_t* out;
  };
  // Sends vector reads of `ranges` (as few requests as the protocol's limits
  // allow) and returns at once. The future gives "" once every byte is in,
  // else what went wrong.
  virtual std::shared_future<std::string> read_ranges(const std::vector<Range>& ranges) const = 0;

  // try_read(), throwing RemoteError naming the URL and `what`.
  void read(std::uint64_t offset, std::size_t length, std::uint8_t* out,
            const std::string& what) const {
    const std::string problem = try_read(offset, length, out);
    if (!problem.empty())
      throw RemoteError(url_ + ": cannot read " + what + " at byte " + std::to_string(offset) +
                        " over XRootD: " + problem);
  }

  // The file's first bytes (256, or all of a smaller file), read once: what
  // tells a ROOT file and holds its UUID.
  const std::vector<std::uint8_t>& first_bytes() const {
    std::call_once(first_once_, [this] {
      std::vector<std::uint8_t> bytes(size_ < 256 ? static_cast<std::size_t>(size_) : 256);
      read(0, bytes.size(), bytes.data(), "the file's first bytes");
      first_ = std::move(bytes);
    });
    return first_;
  }

 protected:
  RemoteFile(std::string url, std::uint64_t size, std::int64_t mtime)
      : url_(std::move(url)), size_(size), mtime_(mtime) {}

 private:
  std::string url_;
  std::uint64_t size_;
  std::int64_t mtime_;
  mutable std::once_flag first_once_;
  mutable std::vector<std::uint8_t> first_;
};

// `url`, opened, or the same file when it was one of the last few opened: a
// run looks at each input several times in a row (checked, counted, its
// identity taken, its branches checked), which then costs one opening.
// Throws RemoteError naming the URL.
std::shared_ptr<const RemoteFile> open_remote_file(const std::string& url);

// The module's entry point: opens `url`, or leaves what went wrong in `error`
// and gives nullptr.
using OpenFunction = RemoteFile* (*)(const char* url, std::string* error);
constexpr const char* kOpenSymbol = "qel_xrootd_open";

}  // namespace qel_remote
