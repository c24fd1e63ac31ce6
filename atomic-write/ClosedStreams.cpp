#include "ClosedStreams.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>

namespace atomic_write {

namespace {

bool marked[3] = {false, false, false};

// The absolute path with its folder's links resolved, the last part kept.
std::string with_folder_resolved(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) return path;
  std::string resolved = real.get();
  if (resolved.back() != '/') resolved += '/';
  return resolved + name;
}

// The descriptor number when `path` is /proc/<this process>/fd/N; -1 otherwise.
int descriptor_named(const std::string& path) {
  static const std::regex kDescriptor("/proc/([0-9]+)/fd/([0-9])");
  std::smatch match;
  if (!std::regex_match(path, match, kDescriptor)) return -1;
  if (std::stol(match[1].str()) != static_cast<long>(getpid())) return -1;
  return std::stoi(match[2].str());
}

}  // namespace

void mark_closed_at_start(int fd) {
  if (fd >= 0 && fd <= 2) marked[fd] = true;
}

bool closed_at_start(int fd) {
  return fd >= 0 && fd <= 2 && marked[fd];
}

int closed_stream_behind(const std::string& path) {
  if (!marked[1] && !marked[2]) return -1;
  std::string step = path;
  // A chain of links is short; the bound stops a loop.
  for (int hops = 0; hops < 40; ++hops) {
    step = with_folder_resolved(step);
    const int fd = descriptor_named(step);
    if (fd >= 0) return closed_at_start(fd) ? fd : -1;
    char target[PATH_MAX];
    const ssize_t length = readlink(step.c_str(), target, sizeof target - 1);
    if (length < 0) return -1;  // not a link: the end of the chain
    target[length] = '\0';
    const std::string next = target;
    if (next.empty()) return -1;
    step = next.front() == '/' ? next : step.substr(0, step.rfind('/') + 1) + next;
  }
  return -1;
}

}  // namespace atomic_write
