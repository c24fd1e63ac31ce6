#include "OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace sample {

namespace {

// The temporary file a signal must remove, kept where a signal handler can
// read it without allocating. One output at a time is being written.
char g_temporary[4096];
volatile sig_atomic_t g_has_temporary = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporary_and_die(int signal_number) {
  if (g_has_temporary) unlink(g_temporary);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_signal_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanedSignals) {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    // A signal the caller ignores stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

// Holds the cleaned signals back while it lives, so that the rename and the
// forgetting of the temporary file's name happen as one step for a handler.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kCleanedSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

void remember_temporary(const std::string& path) {
  const HeldSignals held;
  if (path.size() >= sizeof g_temporary) return;
  std::memcpy(g_temporary, path.c_str(), path.size() + 1);
  g_has_temporary = 1;
}

void forget_temporary() {
  g_has_temporary = 0;
}

bool is_special_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

int scratch_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/generate_sample.XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

void write_all(int fd, const void* data, std::size_t size, std::uint64_t* offset,
               const std::function<void(int)>& on_error);

}  // namespace

OutputFile::OutputFile(std::string path, Access access) : path_(std::move(path)) {
  if (is_special_file(path_)) {
    in_place_ = true;
    const int target = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (target < 0) {
      throw OutputError("cannot open '" + path_ + "': " + std::strerror(errno));
    }
    if (access == Access::appends) {
      fd_ = target;
      return;
    }
    target_fd_ = target;
    fd_ = scratch_file();
    if (fd_ < 0) fail("cannot create a scratch file for", errno);
    return;
  }
  install_signal_cleanup();
  temporary_ = path_ + ".XXXXXX";
  {
    const HeldSignals held;
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ >= 0) remember_temporary(temporary_);
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    throw OutputError("cannot create '" + path_ + "': " + std::strerror(error) +
                      " (check that the folder exists and is writable)");
  }
  // mkstemp makes the file private; give it the mode a plain new file would have.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) fail("cannot set the mode of", errno);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

namespace {

void write_all(int fd, const void* data, std::size_t size, std::uint64_t* offset,
               const std::function<void(int)>& on_error) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written =
        offset ? ::pwrite(fd, p, size, static_cast<off_t>(*offset)) : ::write(fd, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      on_error(errno);
      return;
    }
    p += written;
    size -= static_cast<std::size_t>(written);
    if (offset) *offset += static_cast<std::uint64_t>(written);
  }
}

}  // namespace

void OutputFile::append(const void* data, std::size_t size) {
  write_all(fd_, data, size, nullptr, [&](int error) { fail("cannot write", error); });
}

void OutputFile::overwrite(std::uint64_t offset, const void* data, std::size_t size) {
  write_all(fd_, data, size, &offset, [&](int error) { fail("cannot write", error); });
}

void OutputFile::copy_scratch_to_target() {
  std::vector<char> chunk(std::size_t{1} << 20);
  std::uint64_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read back the scratch file of", errno);
    }
    if (got == 0) return;
    at += static_cast<std::uint64_t>(got);
    write_all(target_fd_, chunk.data(), static_cast<std::size_t>(got), nullptr,
              [&](int error) { fail("cannot write", error); });
  }
}

void OutputFile::commit() {
  if (target_fd_ >= 0) copy_scratch_to_target();
  if (!temporary_.empty() && ::fsync(fd_) != 0) fail("cannot sync", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("cannot close", errno);
  if (target_fd_ >= 0) {
    const int target = target_fd_;
    target_fd_ = -1;
    if (::close(target) != 0) fail("cannot close", errno);
  }
  if (!temporary_.empty()) {
    const HeldSignals held;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail("cannot rename onto", errno);
    forget_temporary();
    temporary_.clear();
  }
  committed_ = true;
}

void OutputFile::fail(const std::string& what, int error) {
  discard();
  throw OutputError(what + " '" + path_ + "': " + std::strerror(error));
}

void OutputFile::discard() {
  for (int* fd : {&fd_, &target_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!temporary_.empty()) {
    const HeldSignals held;
    ::unlink(temporary_.c_str());
    forget_temporary();
    temporary_.clear();
  }
}

}  // namespace sample
