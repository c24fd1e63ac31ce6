/*
 * Formats stat results as strings that can be compared for equality, and keeps the latest counted
 * one per path in a process-wide map behind a mutex. The path and descriptor lookups share one
 * formatter, so their results are comparable.
 */
#include "root-io/bytes/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace qel_root_subset {

namespace {

std::mutex counted_mutex;
std::map<std::string, std::string>& counted() {
  static std::map<std::string, std::string> identities;
  return identities;
}

}  // namespace

// Device 2049, inode 77, 4096 bytes and a time of 5 s 30 ns give "2049:77:4096:5.30"; the
// nanoseconds are not padded, so compare the text only for equality.
std::string identity_of(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

std::string identity_of_path(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? identity_of(info) : std::string();
}

std::string identity_of_descriptor(int fd) {
  struct stat info {};
  // Describes the file that is open, even if its path now leads to a replacement.
  return ::fstat(fd, &info) == 0 ? identity_of(info) : std::string();
}

void remember_counted_identity(const std::string& path, const std::string& identity) {
  std::lock_guard<std::mutex> lock(counted_mutex);
  // A recount overwrites the earlier identity; the path is the key as spelled, so two spellings
  // make two entries.
  counted()[path] = identity;
}

std::string counted_identity(const std::string& path) {
  std::lock_guard<std::mutex> lock(counted_mutex);
  const auto found = counted().find(path);
  return found != counted().end() ? found->second : std::string();
}

std::string changed_file_message(const std::string& path, const std::string& when) {
  return path + ": the file changed " + when +
         " (its size, modification time or inode differ): was it replaced or written to "
         "during the run? Rerun once it is complete";
}

}  // namespace qel_root_subset
