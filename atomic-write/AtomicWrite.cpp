#include "AtomicWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace atomic_write {

namespace {

[[noreturn]] void fail(const std::string& path, const char* step, int error) {
  throw Error("'" + path + "': " + step + ": " + std::strerror(error));
}

void write_all(int fd, const std::string& content, const std::function<void(int)>& on_error) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      on_error(errno);
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// A device, pipe or other special file is written in place: renaming a regular
// file over it would replace /dev/stdout or /dev/full by a plain file.
bool is_special_file(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

void write_in_place(const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) fail(path, "open", errno);
  write_all(fd, content, [&](int error) {
    close(fd);
    fail(path, "write", error);
  });
  if (close(fd) != 0) fail(path, "close", errno);
}

// Holds SIGINT, SIGTERM and SIGHUP back while it lives: a signal that ends the
// program then arrives once the temporary file is renamed or removed, never
// between, so an interrupted run leaves no temporary file behind.
class DeferredSignals {
 public:
  DeferredSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~DeferredSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

void write_file(const std::string& path, const std::string& content) {
  if (is_special_file(path)) {
    write_in_place(path, content);
    return;
  }
  const DeferredSignals deferred;
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) fail(path, "cannot create a temporary file beside it", errno);

  const auto give_up = [&](const char* step, int error, bool open) {
    if (open) close(fd);
    unlink(temporary.c_str());
    fail(path, step, error);
  };

  // mkstemp makes the file private; give it the mode a plain new file would have.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) give_up("fchmod", errno, true);

  write_all(fd, content, [&](int error) { give_up("write", error, true); });
  if (fsync(fd) != 0) give_up("fsync", errno, true);
  if (close(fd) != 0) give_up("close", errno, false);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) give_up("rename", errno, false);
}

}  // namespace atomic_write
