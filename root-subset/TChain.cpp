#include "TChain.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "RemoteUrl.h"
#include "qel_root_subset/TreeSource.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/bytes/FileIdentity.h"

namespace {

// The files of `folder` ("" for the working folder, else ending in '/') whose
// names match the shell pattern `last`, sorted, each with `folder` in front.
std::vector<std::string> files_matching(const std::string& folder, const std::string& last) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::fnmatch(last.c_str(), name.c_str(), FNM_PERIOD) == 0) names.push_back(folder + name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// `total` + `entries`, the entries of the chain up to and with the file
// `path`; throws when the sum does not fit in 64 bits (a file whose count is
// damaged), rather than let it wrap.
Long64_t add_entries(Long64_t total, Long64_t entries, const std::string& path) {
  Long64_t sum = 0;
  if (__builtin_add_overflow(total, entries, &sum)) {
    throw std::overflow_error(
        path + ": its " + std::to_string(entries) + " entries bring the chain's total past " +
        std::to_string(std::numeric_limits<Long64_t>::max()) + ": is its entry count damaged?");
  }
  return sum;
}

}  // namespace

TChain::TChain(const char* name, const char* title)
    : TTree(name != nullptr ? name : "", title != nullptr ? title : "", 0) {
  // A QEL_THREADS that cannot be read is refused before any file is opened.
  qel_root_subset::configured_threads();
}

TChain::~TChain() = default;

Int_t TChain::Add(const char* name, Long64_t nentries) {
  if (name == nullptr || *name == '\0') return 0;
  const std::string text = name;
  // A URL is one file: its '?' starts its options, and a server's folder is
  // not listed.
  if (qel_remote::is_remote_url(text)) return AddFile(text, nentries);
  // ROOT expands wildcards in the last part of the name only.
  const auto slash = text.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
  const std::string last = text.substr(folder.size());
  if (last.find_first_of("*?[") == std::string::npos) return AddFile(text, nentries);
  Int_t added = 0;
  for (const auto& path : files_matching(folder, last)) added += AddFile(path, nentries);
  return added;
}

Int_t TChain::AddFile(const std::string& path, Long64_t nentries) {
  if (nentries <= 0) {
    std::string identity;
    nentries = qel_root_subset::count_tree_entries(path, name_, false, &identity);
    if (nentries < 0) return 0;
    // ROOT keeps no tree without entries, yet counts the file as added.
    if (nentries == 0) return 1;
    files_.push_back(File{path, nentries, identity});
  } else if (nentries == kMaxEntries) {
    files_.push_back(File{path, -1, std::string()});
    entries_ = kMaxEntries;
    return 1;
  } else {
    // A count given by the caller was made by an earlier count of the file,
    // whose identity it must still have.
    files_.push_back(File{path, nentries, qel_root_subset::counted_identity(path)});
  }
  if (entries_ == kMaxEntries) {
    // Added as ROOT adds it on top of an unknown total: the sum overflows, as
    // in ROOT (wrapped through the unsigned type, where ROOT's signed sum
    // overflows), and the chain ends before its first entry.
    entries_ = static_cast<Long64_t>(static_cast<unsigned long long>(entries_) +
                                     static_cast<unsigned long long>(nentries));
  } else {
    Long64_t sum = 0;
    // A damaged count: GetEntries and LoadTree name the file.
    if (overflowed_ || __builtin_add_overflow(entries_, nentries, &sum)) {
      overflowed_ = true;
    } else {
      entries_ = sum;
    }
  }
  return 1;
}

Long64_t TChain::EntriesOfFile(std::size_t index) const {
  File& file = files_[index];
  if (file.entries < 0) {
    file.entries = qel_root_subset::count_tree_entries(file.path, name_, true, &file.identity);
  }
  return file.entries;
}

Long64_t TChain::GetEntries() const {
  // Summed again when unknown, or when the counts given overflowed: the sum
  // then names the file that passes the largest total.
  if (entries_ != kMaxEntries && !overflowed_) return entries_;
  Long64_t total = 0;
  for (std::size_t i = 0; i < files_.size(); ++i)
    total = add_entries(total, EntriesOfFile(i), files_[i].path);
  entries_ = total;
  return total;
}

TTree* TChain::GetTree() const {
  return tree_.get();
}

Long64_t TChain::LoadTree(Long64_t entry) {
  if (entry < 0) return -2;
  // Most calls ask for an entry of the tree already loaded.
  if (source_ && entry >= tree_offset_ && entry < tree_end_) return entry - tree_offset_;
  // As in ROOT, a known total ends the chain, even where the files hold more.
  if (entries_ != kMaxEntries && !overflowed_ && entry >= entries_) return -2;
  Long64_t begin = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const Long64_t entries = EntriesOfFile(i);
    const Long64_t end = add_entries(begin, entries, files_[i].path);
    if (entry < end) {
      tree_.reset();
      source_.reset();  // both stay so if opening throws
      tree_number_ = -1;
      auto source =
          qel_root_subset::open_tree_source(files_[i].path, name_, entries, files_[i].identity);
      auto tree = std::make_unique<TTree>(source->model());
      source_ = std::move(source);
      tree_ = std::move(tree);
      tree_number_ = static_cast<Int_t>(i);
      tree_offset_ = begin;
      tree_end_ = end;
      ++load_count_;
      return entry - begin;
    }
    begin = end;
  }
  return -2;
}

void TChain::LoadFirstTreeIfNone() {
  if (!source_ && !files_.empty()) LoadTree(0);
}

TBranch* TChain::GetBranch(const char* name) {
  LoadFirstTreeIfNone();
  return tree_ ? tree_->GetBranch(name) : nullptr;
}

TLeaf* TChain::GetLeaf(const char* name) {
  LoadFirstTreeIfNone();
  return tree_ ? tree_->GetLeaf(name) : nullptr;
}

TObjArray* TChain::GetListOfBranches() {
  LoadFirstTreeIfNone();
  return tree_ ? tree_->GetListOfBranches() : TTree::GetListOfBranches();
}
