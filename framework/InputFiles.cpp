#include "InputFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <TChain.h>

#include <stdexcept>

#include "Errors.h"
#include "LibraryMessageFilter.h"
#include "MissingTree.h"
#include "RemoteFile.h"
#include "RemoteUrl.h"
#include "RootFileCheck.h"

namespace qel {

namespace {

std::vector<std::string> matches(const std::string& pattern, const std::string& folder,
                                 const std::string& last) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && ::fnmatch(last.c_str(), name.c_str(), FNM_PERIOD) == 0)
      found.push_back(folder + name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  // TChain::Add takes such a name for a pattern in its turn, and would chain
  // the files it matches (or none) in the file's place.
  for (const auto& path : found)
    if (path.find_first_of("*?[", folder.size()) != std::string::npos)
      throw Error(path + ": matched by " + pattern +
                  ", but its name holds *, ? or [, which the chain would read as a pattern "
                  "and chain other files (or none) in its place; rename the file");
  if (found.empty())
    throw Error(pattern + ": no file matches this pattern; check the folder and the name");
  return found;
}

}  // namespace

std::vector<std::string> expand_input_files(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const auto& name : names) {
    if (qel_remote::is_remote_url(name)) {
      const std::string problem = qel_remote::remote_url_problem(name);
      if (!problem.empty()) throw Error(problem);
      files.push_back(name);
      continue;
    }
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.find_first_of("*?[") == std::string::npos) {
      files.push_back(name);
      continue;
    }
    // Each file of a pattern joins the chain on its own, with its own count.
    const auto found = matches(name, folder, last);
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

namespace {

// A remote input opens, and is a ROOT file: the server's answer says what is
// wrong (unknown host, refused, no such file, no permission, no answer).
void check_remote_input(const std::string& url) {
  try {
    const auto file = qel_remote::open_remote_file(url);
    const auto& first = file->first_bytes();
    if (first.size() < 4 || std::memcmp(first.data(), "root", 4) != 0)
      throw Error(url +
                  ": not a ROOT file (it does not begin with 'root'); text trees and Geant4 "
                  "CSV ntuples are read from local files only: copy it first");
  } catch (const qel_remote::RemoteError& error) {
    throw Error(error.what());
  }
}

}  // namespace

void check_input_file(const std::string& path) {
  if (qel_remote::is_remote_url(path)) return check_remote_input(path);
  const auto cannot_open = [&path](const std::string& why) {
    throw Error(path + ": cannot open the input file: " + why);
  };
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) cannot_open(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) cannot_open(std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode))
    cannot_open(std::string(S_ISFIFO(status.st_mode)   ? "it is a FIFO or pipe"
                            : S_ISSOCK(status.st_mode) ? "it is a socket"
                                                       : "it is a device") +
                ", which can be read only once, and an input is read twice (checked before the "
                "pass, then treated); give a regular file");
  // A regular file opens at once: this tells an unreadable one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannot_open(std::strerror(errno));
  ::close(fd);
}

std::unique_ptr<TChain> connect_input_file(const std::string& path, const std::string& tree) {
  check_input_file(path);
  check_root_file_records(path, tree);
  auto one = std::make_unique<TChain>(tree.c_str());
  // ROOT prints about a tree without entries, or a file without the tree; the
  // chain's facts are told in our own form.
  const LibraryMessageFilter filter;
  try {
    // nentries 0: the file is opened and its entries counted now.
    if (one->Add(path.c_str(), 0) == 0) throw Error(missing_tree_message(path, tree));
    one->GetEntries();
  } catch (const Error&) {
    throw;
  } catch (const std::runtime_error& error) {
    // A damaged ROOT file or a text tree that cannot be read: the text names the
    // file. A key of the tree's name that is no tree gets the trees it may mean.
    throw Error(error.what() + other_trees_hint(path, tree));
  }
  return one;
}

long long add_chain_entries(long long total, long long entries, const std::string& path) {
  long long sum = 0;
  if (entries < 0)
    throw Error(path + ": its tree claims " + std::to_string(entries) +
                " entries: its entry count is damaged; check the file");
  if (__builtin_add_overflow(total, entries, &sum))
    throw Error(path + ": its tree claims " + std::to_string(entries) +
                " entries, which bring the chain's total past " +
                std::to_string(std::numeric_limits<long long>::max()) +
                ": its entry count is damaged; check the file");
  return sum;
}

}  // namespace qel
