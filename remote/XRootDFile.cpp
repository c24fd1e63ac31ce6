#include "RemoteClient.h"
#include "RemoteFile.h"

#include <XrdCl/XrdClFile.hh>
#include <XrdCl/XrdClFileSystem.hh>
#include <XrdCl/XrdClURL.hh>
#include <XrdCl/XrdClXRootDResponses.hh>

#include <algorithm>
#include <chrono>

namespace qel_remote {

namespace {

// The protocol's limits on one vector read: chunks per request, bytes per chunk.
constexpr std::size_t kChunksPerRequest = 1024;
constexpr std::size_t kChunkBytes = 2097136;
// A request past this many bytes is split: the server answers it in one go.
constexpr std::size_t kBytesPerRequest = 64u << 20;

// Passes one vector read's outcome to the future of its ranges.
class VectorReadDone : public XrdCl::ResponseHandler {
 public:
  explicit VectorReadDone(std::uint32_t expected) : expected_(expected) {}
  std::shared_future<std::string> future() { return promise_.get_future().share(); }

  void HandleResponse(XrdCl::XRootDStatus* status, XrdCl::AnyObject* response) override {
    std::string problem;
    if (status == nullptr || !status->IsOK()) {
      problem = status != nullptr ? describe(*status) : "no answer";
    } else {
      XrdCl::VectorReadInfo* info = nullptr;
      if (response != nullptr) response->Get(info);
      if (info == nullptr || info->GetSize() != expected_)
        problem = "the server sent " + std::to_string(info != nullptr ? info->GetSize() : 0) +
                  " of the " + std::to_string(expected_) + " bytes asked for";
    }
    delete status;
    delete response;
    promise_.set_value(problem);
    delete this;
  }

 private:
  std::uint32_t expected_;
  std::promise<std::string> promise_;
};

// A file open through XRootD's client.
class XRootDFile : public RemoteFile {
 public:
  XRootDFile(const std::string& url, std::unique_ptr<XrdCl::File> file, std::uint64_t size,
             std::int64_t mtime)
      : RemoteFile(url, size, mtime), file_(std::move(file)) {}
  ~XRootDFile() override;
  std::string try_read(std::uint64_t offset, std::size_t length, std::uint8_t* out) const override;
  std::shared_future<std::string> read_ranges(const std::vector<Range>& ranges) const override;

 private:
  std::unique_ptr<XrdCl::File> file_;
  // Vector reads not yet answered, waited for before the file is closed.
  mutable std::mutex pending_mutex_;
  mutable std::vector<std::shared_future<std::string>> pending_;
};

XRootDFile::~XRootDFile() {
  // A vector read still under way writes into memory its caller keeps until
  // the answer: wait for it (at most its time-out) before closing.
  std::vector<std::shared_future<std::string>> pending;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending.swap(pending_);
  }
  for (auto& f : pending) f.wait();
  if (file_->IsOpen()) {
    const XrdCl::XRootDStatus closed = file_->Close();  // read only: nothing to lose
    static_cast<void>(closed);
  }
}

std::string XRootDFile::try_read(std::uint64_t offset, std::size_t length,
                                 std::uint8_t* out) const {
  std::size_t done = 0;
  while (done < length) {
    // One request reads at most 4 GB; ask for less.
    const auto ask = static_cast<std::uint32_t>(std::min<std::size_t>(length - done, 1u << 30));
    std::uint32_t got = 0;
    const XrdCl::XRootDStatus status = file_->Read(offset + done, ask, out + done, got);
    if (!status.IsOK()) return describe(status);
    if (got == 0) return "the file ended early on the server";
    done += got;
  }
  return "";
}

std::shared_future<std::string> XRootDFile::read_ranges(const std::vector<Range>& ranges) const {
  // Ranges are cut into chunks the protocol accepts, the chunks into requests.
  std::vector<XrdCl::ChunkList> requests(1);
  std::size_t request_bytes = 0;
  for (const auto& range : ranges) {
    for (std::size_t at = 0; at < range.length; at += kChunkBytes) {
      const std::size_t n = std::min(kChunkBytes, range.length - at);
      if (requests.back().size() == kChunksPerRequest || request_bytes + n > kBytesPerRequest) {
        requests.emplace_back();
        request_bytes = 0;
      }
      requests.back().emplace_back(range.offset + at, static_cast<std::uint32_t>(n),
                                   range.out + at);
      request_bytes += n;
    }
  }
  std::vector<std::shared_future<std::string>> answers;
  for (const auto& chunks : requests) {
    if (chunks.empty()) continue;
    std::uint32_t bytes = 0;
    for (const auto& c : chunks) bytes += c.length;
    auto* done = new VectorReadDone(bytes);
    auto answer = done->future();
    const XrdCl::XRootDStatus sent = file_->VectorRead(chunks, nullptr, done);
    if (!sent.IsOK()) {
      delete done;  // not sent: the handler is never called
      std::promise<std::string> failed;
      failed.set_value(describe(sent));
      answer = failed.get_future().share();
    }
    answers.push_back(answer);
  }
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // Those already answered need no wait at closing.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const std::shared_future<std::string>& f) {
                                    return f.wait_for(std::chrono::seconds(0)) ==
                                           std::future_status::ready;
                                  }),
                   pending_.end());
    pending_.insert(pending_.end(), answers.begin(), answers.end());
  }
  if (answers.size() == 1) return answers.front();
  // Several requests: one future for them all, the first problem if any.
  return std::async(std::launch::deferred,
                    [answers] {
                      for (const auto& a : answers)
                        if (!a.get().empty()) return a.get();
                      return std::string();
                    })
      .share();
}

}  // namespace

}  // namespace qel_remote

// The module's one entry point, looked up by name (qel_remote::kOpenSymbol).
extern "C" qel_remote::RemoteFile* qel_xrootd_open(const char* url, std::string* error) {
  using namespace qel_remote;
  try {
    use_client_defaults();
    auto file = std::make_unique<XrdCl::File>();
    const XrdCl::XRootDStatus opened = file->Open(url, XrdCl::OpenFlags::Read);
    if (!opened.IsOK()) {
      *error = "cannot open the input file over XRootD: " + describe(opened);
      return nullptr;
    }
    XrdCl::StatInfo* info = nullptr;
    // The answer to the opening carries the file's status.
    const XrdCl::XRootDStatus looked = file->Stat(false, info);
    std::unique_ptr<XrdCl::StatInfo> owned(info);
    if (!looked.IsOK() || info == nullptr) {
      *error = "cannot ask the size of the input file over XRootD: " + describe(looked);
      return nullptr;
    }
    return new XRootDFile(url, std::move(file), info->GetSize(),
                          static_cast<std::int64_t>(info->GetModTime()));
  } catch (const std::exception& e) {
    *error = std::string("cannot open the input file over XRootD: ") + e.what();
    return nullptr;
  }
}
