#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "RemoteFile.h"

namespace qel_root_subset {

// The bytes of a file on an XRootD server, for FileBytes. Round trips are what
// costs: opening reads the file's first and last bytes (header, key list,
// streamer information, tree records) in one vector read, and the baskets a
// column reads ahead are asked for together, in one vector read a batch.
class RemoteBytes {
 public:
  // Throws RootFileError naming the URL.
  explicit RemoteBytes(const std::string& url);
  ~RemoteBytes();
  RemoteBytes(const RemoteBytes&) = delete;
  RemoteBytes& operator=(const RemoteBytes&) = delete;

  std::uint64_t size() const { return file_->size(); }
  std::int64_t modification_time() const { return file_->modification_time(); }

  // Reads as FileBytes::read does; a range asked for by prefetch() waits for
  // its vector read. Throws RootFileError naming the URL and `what`.
  void read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out,
            const std::string& what) const;
  // Sends one vector read for the ranges not already in memory or on the way,
  // and returns at once; read() of exactly such a range then takes it.
  void prefetch(const std::vector<std::pair<std::uint64_t, std::size_t>>& ranges) const;

 private:
  struct Fetched {
    std::vector<std::uint8_t> bytes;
    std::shared_future<std::string> done;  // "" once the bytes are in
  };
  bool from_ends(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out) const;

  std::shared_ptr<const qel_remote::RemoteFile> file_;
  // The file's first and last bytes, read at opening.
  std::vector<std::uint8_t> head_;
  std::uint64_t tail_begin_ = 0;
  std::vector<std::uint8_t> tail_;
  // Ranges asked for ahead, by offset and length, oldest first.
  mutable std::mutex mutex_;
  mutable std::map<std::pair<std::uint64_t, std::size_t>, std::shared_ptr<Fetched>> fetched_;
  mutable std::deque<std::pair<std::uint64_t, std::size_t>> order_;
  mutable std::uint64_t fetched_bytes_ = 0;
};

}  // namespace qel_root_subset
