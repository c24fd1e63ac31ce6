#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Errors.h"

namespace qel {

namespace {

[[noreturn]] void fail(const std::string& path, const char* step, int error) {
  throw Error("cannot write results file '" + path + "': " + step + ": " + std::strerror(error));
}

}  // namespace

void write_file_atomically(const std::string& path, const std::string& content) {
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

  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      give_up("write", errno, true);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (fsync(fd) != 0) give_up("fsync", errno, true);
  if (close(fd) != 0) give_up("close", errno, false);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) give_up("rename", errno, false);
}

}  // namespace qel
