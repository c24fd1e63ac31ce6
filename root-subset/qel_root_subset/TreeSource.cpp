#include "qel_root_subset/TreeSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "RemoteFile.h"
#include "RemoteUrl.h"
#include "qel_root_subset/RootTreeSource.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeSource.h"
#include "root-io/bytes/FileIdentity.h"
#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

namespace {

// Text trees and CSV ntuples are read line by line from a local file.
void refuse_remote_text(const std::string& path) {
  if (qel_remote::is_remote_url(path))
    throw RootFileError(path +
                        ": not a ROOT file (it does not begin with 'root'); text trees and "
                        "Geant4 CSV ntuples are read from local files only: copy it first");
}

// count_tree_entries(), leaving the identity of the file counted in `identity`.
Long64_t count_entries(const std::string& path, const std::string& tree_name, bool must_hold_tree,
                       std::string& identity) {
  if (is_root_file(path)) {
    const Long64_t entries = root_tree_entries(path, tree_name, &identity);
    if (entries < 0 && must_hold_tree)
      throw RootFileError(path + ": holds no tree '" + tree_name + "'");
    return entries;
  }
  refuse_remote_text(path);
  // Looked at before the rows are read: a file replaced while they are counted
  // then differs from it when it is opened again.
  identity = identity_of_path(path);
  TextTreeFile file;
  if (must_hold_tree) {
    file.open_tree(path, tree_name);
  } else if (!file.open(path)) {
    return -1;
  } else if (!file.has_tree()) {
    // A description that is wrong, rather than a file that is no text tree at
    // all: say what is wrong with it.
    if (!file.description_problem().empty()) file.open_tree(path, tree_name);
    return -1;
  } else if (!file.answers_to(tree_name)) {
    file.open_tree(path, tree_name);  // says which ntuple the file holds
  }
  return count_text_entries(file);
}

}  // namespace

bool is_root_file(const std::string& path) {
  if (qel_remote::is_remote_url(path)) {
    try {
      const auto file = qel_remote::open_remote_file(path);
      const auto& first = file->first_bytes();
      return first.size() >= 4 && std::memcmp(first.data(), "root", 4) == 0;
    } catch (const qel_remote::RemoteError& error) {
      throw RootFileError(error.what());
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  const ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  ::close(fd);
  return n == 4 && std::memcmp(magic, "root", 4) == 0;
}

std::unique_ptr<TreeSource> open_tree_source(const std::string& path, const std::string& tree_name,
                                             Long64_t entries, const std::string& counted) {
  if (is_root_file(path)) return open_root_tree_source(path, tree_name, entries, counted);
  refuse_remote_text(path);
  auto source = std::make_unique<TextTreeSource>(path, tree_name, entries);
  if (!counted.empty() && source->identity() != counted)
    throw TextTreeError(changed_file_message(path, "since its entries were counted"));
  return source;
}

Long64_t count_tree_entries(const std::string& path, const std::string& tree_name,
                            bool must_hold_tree, std::string* identity) {
  std::string seen;
  const Long64_t entries = count_entries(path, tree_name, must_hold_tree, seen);
  if (entries >= 0) remember_counted_identity(path, seen);
  if (identity != nullptr) *identity = seen;
  return entries;
}

}  // namespace qel_root_subset
