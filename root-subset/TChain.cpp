#include "TChain.h"

#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeFile.h"

namespace {

using qel_root_subset::TextTreeFile;

// Reads every row of an opened tree file, which checks each of them.
Long64_t count_entries(TextTreeFile& file) {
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
