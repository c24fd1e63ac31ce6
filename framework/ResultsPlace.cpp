/*
 * Identifies a results file by device and inode, so that different spellings of a path compare
 * equal. results_place asks for the file itself first; when that fails, it follows links with
 * end_of_links and identifies the folder plus the last name instead.
 */
#include "ResultsPlace.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

std::string end_of_links(const std::string& given) {
  std::string path = given;
  for (int hop = 0; hop < 40; ++hop) {  // a loop of links ends somewhere
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    // A relative target is resolved from the link's folder: "out/link" pointing to "r.csv" becomes
    // "out/r.csv".
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    path = target;
  }
  return path;
}

ResultsPlace results_place(const std::string& given) {
  ResultsPlace place;
  struct stat status {};
  if (stat(given.c_str(), &status) == 0) {
    place = {true, true, S_ISREG(status.st_mode), status.st_dev, status.st_ino, ""};
    return place;
  }
  const std::string path = end_of_links(given);
  const auto slash = path.rfind('/');
  // The slash is kept, so the folder of "/r.csv" is "/" and not an empty path.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (stat(folder.c_str(), &status) != 0) return place;
  place = {true,          false,
           false,         status.st_dev,
           status.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
  return place;
}

bool same_place(const ResultsPlace& a, const ResultsPlace& b) {
  // Two unknown places never match, although their other fields are equal defaults.
  return a.known && b.known && a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
         a.last == b.last;
}

bool same_results_place(const std::string& a, const std::string& b) {
  return same_place(results_place(a), results_place(b));
}

}  // namespace qel
