#include "root-io/bytes/RemoteBytes.h"

#include <algorithm>
#include <cstring>

#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

namespace {

// The first bytes hold the header and the top directory; the last ones, for a
// file that ROOT closed, the key list, the streamer information and the trees
// with their basket tables.
constexpr std::size_t kHeadBytes = 64u << 10;
constexpr std::size_t kTailBytes = 1u << 20;
// Ranges read ahead and not taken (a column that jumped, or was given up) are
// let go past this, oldest first.
constexpr std::uint64_t kFetchedBudget = 512u << 20;

std::shared_ptr<const qel_remote::RemoteFile> open(const std::string& url) try {
  return qel_remote::open_remote_file(url);
} catch (const qel_remote::RemoteError& error) {
  throw RootFileError(error.what());
}

}  // namespace

RemoteBytes::RemoteBytes(const std::string& url) : file_(open(url)) {
  const std::uint64_t size = file_->size();
  head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeadBytes)));
  tail_begin_ = std::max<std::uint64_t>(head_.size(), size > kTailBytes ? size - kTailBytes : 0);
  tail_.resize(static_cast<std::size_t>(size - tail_begin_));
  std::vector<qel_remote::RemoteFile::Range> ends;
  if (!head_.empty()) ends.push_back({0, head_.size(), head_.data()});
  if (!tail_.empty()) ends.push_back({tail_begin_, tail_.size(), tail_.data()});
  if (ends.empty()) return;
  const std::string problem = file_->read_ranges(ends).get();
  if (!problem.empty())
    throw RootFileError(url + ": cannot read the file's header and keys over XRootD: " + problem);
}

RemoteBytes::~RemoteBytes() {
  // Vector reads under way write into the buffers below.
  for (const auto& entry : fetched_) entry.second->done.wait();
}

bool RemoteBytes::from_ends(std::uint64_t offset, std::size_t length,
                            std::vector<std::uint8_t>& out) const {
  const std::uint8_t* from = nullptr;
  if (offset + length <= head_.size()) {
    from = head_.data() + offset;
  } else if (offset >= tail_begin_ && offset + length <= tail_begin_ + tail_.size()) {
    from = tail_.data() + (offset - tail_begin_);
  } else {
    return false;
  }
  out.resize(length);
  if (length > 0) std::memcpy(out.data(), from, length);
  return true;
}

void RemoteBytes::read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& out,
                       const std::string& what) const {
  if (from_ends(offset, length, out)) return;
  std::shared_ptr<Fetched> fetched;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = fetched_.find({offset, length});
    if (found != fetched_.end()) {
      fetched = std::move(found->second);
      fetched_.erase(found);
      fetched_bytes_ -= length;
    }
  }
  const auto failed = [&](const std::string& problem) {
    // `what` often names the file and the offset already.
    const std::string& url = file_->url();
    const bool named = what.compare(0, url.size() + 2, url + ": ") == 0;
    const std::string thing = named ? what.substr(url.size() + 2) : what;
    const bool placed = thing.find(" at byte ") != std::string::npos;
    return RootFileError(url + ": cannot read " + thing +
                         (placed ? "" : " at byte " + std::to_string(offset)) +
                         " over XRootD: " + problem);
  };
  if (fetched) {
    const std::string problem = fetched->done.get();
    if (!problem.empty()) throw failed(problem);
    out.swap(fetched->bytes);
    return;
  }
  out.resize(length);
  const std::string problem = file_->try_read(offset, length, out.data());
  if (!problem.empty()) throw failed(problem);
}

void RemoteBytes::prefetch(const std::vector<std::pair<std::uint64_t, std::size_t>>& ranges) const {
  std::vector<qel_remote::RemoteFile::Range> wanted;
  std::vector<std::shared_ptr<Fetched>> batch;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& range : ranges) {
    if (range.second == 0 || range.first > size() || range.second > size() - range.first ||
        range.first + range.second <= head_.size() ||
        (range.first >= tail_begin_ && range.first + range.second <= size()) ||
        fetched_.count(range) > 0)
      continue;
    auto fetched = std::make_shared<Fetched>();
    fetched->bytes.resize(range.second);
    wanted.push_back({range.first, range.second, fetched->bytes.data()});
    batch.push_back(fetched);
    fetched_[range] = fetched;
    order_.push_back(range);
    fetched_bytes_ += range.second;
  }
  if (wanted.empty()) return;
  const std::shared_future<std::string> done = file_->read_ranges(wanted);
  for (auto& fetched : batch) fetched->done = done;
  // Bytes never taken are let go; a read still under way keeps its buffer
  // through the RemoteFile, which waits for it before closing.
  while (fetched_bytes_ > kFetchedBudget && !order_.empty()) {
    const auto oldest = order_.front();
    order_.pop_front();
    const auto found = fetched_.find(oldest);
    if (found == fetched_.end()) continue;  // taken already
    found->second->done.wait();
    fetched_bytes_ -= oldest.second;
    fetched_.erase(found);
  }
  // Taken ranges leave their place in the order behind: drop it.
  while (!order_.empty() && fetched_.count(order_.front()) == 0) order_.pop_front();
}

}  // namespace qel_root_subset
