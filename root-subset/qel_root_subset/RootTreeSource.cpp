#include "qel_root_subset/RootTreeSource.h"

#include "qel_root_subset/RootFileError.h"

namespace qel_root_subset {

std::unique_ptr<TreeSource> open_root_tree_source(const std::string& path, const std::string&,
                                                  Long64_t) {
  throw RootFileError(path + ": ROOT files are not read yet");
}

Long64_t root_tree_entries(const std::string& path, const std::string&) {
  throw RootFileError(path + ": ROOT files are not read yet");
}

}  // namespace qel_root_subset
