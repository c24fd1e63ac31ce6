#include "StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace command_line {

namespace {

bool filled[3] = {false, false, false};

}  // namespace

bool ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    filled[fd] = true;
    // The lower descriptors are open by now, so open() gives `fd` itself.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool moved = ::dup2(opened, fd) == fd;
      ::close(opened);
      if (!moved) return false;
    }
  }
  return true;
}

bool started_closed(int fd) {
  return fd >= 0 && fd <= 2 && filled[fd];
}

}  // namespace command_line
