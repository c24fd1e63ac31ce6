/*
 * Points file descriptor 2 at an unnamed temporary file for the length of a scope, then restores
 * it and writes the held text back without the library lines. Both stream layers are flushed
 * before each switch, so that buffered text lands on the side where it was written. When the setup
 * fails, held_ stays or becomes -1 and the destructor does nothing. The descriptor belongs to the
 * whole process, so what other threads write meanwhile is held too.
 */
#include "LibraryMessageFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace qel {

namespace {

bool is_library_message(const std::string& line, bool errors_too) {
  if (line.rfind("Warning in <", 0) == 0) return true;
  return errors_too && (line.rfind("Error in <", 0) == 0 || line.rfind("R__unzip:", 0) == 0);
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // standard error gone: nothing to tell it
    done += static_cast<std::size_t>(n);
  }
}

// An unnamed file in the temporary folder, or -1.
int unnamed_file() {
  const char* folder = std::getenv("TMPDIR");
  const std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A folder whose file system has no unnamed files.
  std::string name = dir + "/qel-messages-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // mkostemp() has put the real name into `name`; the file lives on without it until its
  // descriptor is closed.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

std::string without_library_messages(const std::string& text, bool errors_too) {
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The newline stays with its line, and a last line without one is kept as it is.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (!is_library_message(line, errors_too)) kept += line;
    at = end;
  }
  return kept;
}

LibraryMessageFilter::LibraryMessageFilter() : exceptions_(std::uncaught_exceptions()) {
  std::cerr.flush();
  std::fflush(stderr);
  held_ = unnamed_file();
  if (held_ < 0) return;  // nothing held: every line passes as it is written
  // Asking for 3 or above keeps the copy off the standard descriptors, even when one of them is
  // closed.
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(held_);
    saved_ = held_ = -1;
  }
}

LibraryMessageFilter::~LibraryMessageFilter() {
  if (held_ < 0) return;
  std::cerr.flush();
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  std::string text;
  char buffer[8192];
  ::lseek(held_, 0, SEEK_SET);
  for (;;) {
    const ssize_t n = ::read(held_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(held_);
  // Compared with the count at the start, not with zero: a scope opened during unwinding begins at
  // 1, and ending at 1 is ending well.
  write_all(STDERR_FILENO,
            without_library_messages(text, std::uncaught_exceptions() > exceptions_));
}

}  // namespace qel
