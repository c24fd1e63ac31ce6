/*
 * Opens a path without blocking, lets the first read show whether a pipe has a writer, then
 * switches to blocking reads and hands the bytes on in pieces of at most 64 KiB.
 */
#include "FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "FileDescriptor.h"

namespace file_reading {

ReadOutcome read_file_in_pieces(const std::string& path,
                                const std::function<bool(const char*, std::size_t)>& take) {
  const atomic_write::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return {ReadEnd::kCannotOpen, errno};
  struct stat status {};
  const bool pipe =
      fstat(file.get(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
  char buffer[65536];
  if (pipe) {
    // On a non-blocking pipe, 0 bytes means no writer, while EAGAIN means a writer that has sent
    // nothing yet, which the loop below waits for.
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return {ReadEnd::kNoWriter};
    if (got < 0 && errno != EAGAIN) return {ReadEnd::kReadError, errno};
    if (got > 0 && !take(buffer, static_cast<std::size_t>(got))) return {ReadEnd::kStopped};
  }
  // A writer is there (or the file is no pipe): from now on wait for the bytes.
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags >= 0) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    // A signal can interrupt a waiting read before any byte arrives, so the read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {ReadEnd::kReadError, errno};
    if (got == 0) return {ReadEnd::kEnd};
    if (!take(buffer, static_cast<std::size_t>(got))) return {ReadEnd::kStopped};
  }
}

}  // namespace file_reading
