#include "InputIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"
#include "RemoteFile.h"
#include "RemoteUrl.h"
#include "root-format/RecordLayout.h"

namespace qel {

namespace {

// The header fields that place the UUID: a 2-byte UUID version, then 16 bytes.
constexpr std::size_t kSmallUuid = 47;  // after the 4-byte pointers
constexpr std::size_t kLargeUuid = 59;  // after the 8-byte pointers

std::uint32_t big_endian_32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The UUID in the header's first `have` bytes, "-" when there is none.
std::string uuid_of_header(const unsigned char* header, std::size_t have) {
  if (have < 8 || std::memcmp(header, "root", 4) != 0) return "-";
  const std::size_t at =
      root_format::is_large_file_version(big_endian_32(header + 4)) ? kLargeUuid : kSmallUuid;
  if (have < at + 16) return "-";
  bool zero = true;
  for (std::size_t i = 0; i < 16; ++i) zero = zero && header[at + i] == 0;
  if (zero) return "-";
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[header[at + i] >> 4];
    text += kHex[header[at + i] & 0xf];
  }
  return text;
}

}  // namespace

std::string root_file_uuid(const std::string& path) {
  unsigned char header[kLargeUuid + 16] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "-";
  std::size_t have = 0;
  while (have < sizeof header) {
    const ssize_t got = ::read(fd, header + have, sizeof header - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return uuid_of_header(header, have);
}

namespace {

// Size and time as the server gives them (the time in whole seconds), the
// UUID from the header: one open, one stat and one read.
InputIdentity identify_remote_input(const std::string& url, std::uint64_t entries) {
  InputIdentity identity;
  try {
    const auto file = qel_remote::open_remote_file(url);
    identity.size = file->size();
    identity.mtime_ns = file->modification_time() * 1000000000;
    const auto& first = file->first_bytes();
    identity.uuid = uuid_of_header(first.data(), first.size());
  } catch (const qel_remote::RemoteError& error) {
    throw Error(error.what());
  }
  identity.entries = entries;
  identity.path = url;
  return identity;
}

}  // namespace

InputIdentity identify_input(const std::string& path, std::uint64_t entries) {
  if (qel_remote::is_remote_url(path)) return identify_remote_input(path, entries);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    throw Error(path + ": cannot open the input file: " + std::strerror(errno));
  InputIdentity identity;
  identity.entries = entries;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  identity.mtime_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  identity.uuid = root_file_uuid(path);
  identity.path = path;
  return identity;
}

}  // namespace qel
