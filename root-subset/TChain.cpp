#include "TChain.h"

#include <filesystem>
#include <system_error>

#include "qel_root_subset/ParallelRowCheck.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeFile.h"

namespace {

using qel_root_subset::TextTreeFile;

// Reads every row of an opened tree file, which checks each of them. A large
// file is checked by several threads at once; if they find a problem, the file
// is read on in line so that the error names the first bad row.
Long64_t count_entries(TextTreeFile& file) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file.path(), ec);
  const unsigned threads = ec ? 1 : qel_root_subset::check_threads_for(bytes);
  if (threads > 1) {
    if (auto rows = qel_root_subset::count_rows_in_parallel(file.path(), file.position(),
                                                            file.branches(), threads)) {
      return *rows;
    }
  }
  while (file.read_entry(nullptr)) {
  }
  return file.entries_read();
}

}  // namespace

TChain::TChain(const char* name, const char* /*title*/) : name_(name != nullptr ? name : "") {}

TChain::~TChain() = default;

Int_t TChain::Add(const char* name, Long64_t nentries) {
  if (name == nullptr || *name == '\0') return 0;
  // Wildcards are not expanded: the name is taken as one file.
  if (nentries <= 0) {
    TextTreeFile file;
    if (!file.open(name) || !file.has_tree()) return 0;
    files_.push_back(File{name, count_entries(file)});
  } else {
    files_.push_back(File{name, nentries == kMaxEntries ? -1 : nentries});
  }
  return 1;
}

Long64_t TChain::EntriesOfFile(std::size_t index) const {
  File& file = files_[index];
  if (file.entries < 0) {
    TextTreeFile reader;
    reader.open_tree(file.path, name_);
    file.entries = count_entries(reader);
  }
  return file.entries;
}

Long64_t TChain::GetEntries() const {
  Long64_t total = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) total += EntriesOfFile(i);
  return total;
}
