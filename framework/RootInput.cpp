#include "RootInput.h"

#include <TChain.h>
#include <TTreeReader.h>
#include <unistd.h>

#include "BranchCheck.h"
#include "Errors.h"
#include "InputFiles.h"
#include "LibraryMessageFilter.h"
#include "ProcessInstance.h"
#include "RemoteUrl.h"

RootInput::RootInput() = default;
RootInput::~RootInput() = default;

namespace {

// A file of a frozen chain that is gone, or whose size or time already tell
// that it changed.
void check_frozen_file(const qel::InputIdentity& then, const std::string& record_path) {
  // A remote file that is gone is said so by the server when it is looked at.
  if (!qel_remote::is_remote_url(then.path) && ::access(then.path.c_str(), F_OK) != 0)
    throw qel::Error(then.path + ": missing since the chain was saved in " + record_path +
                     "; save the chain again and rerun every slice");
  qel::InputIdentity now = qel::identify_input(then.path, then.entries);
  qel::check_input_unchanged(then, now, record_path);
}

}  // namespace

void RootInput::FreezeChain(const qel::ChainFacts& chain, std::string record_path) {
  frozen_ = &chain;
  frozen_record_ = std::move(record_path);
}

RootInput* RootInput::getInstance(std::string /*configFile*/) {
  return qel::ProcessInstance<RootInput>::get([] { return new RootInput(); });
}

void RootInput::Destroy() {
  qel::ProcessInstance<RootInput>::release();
}

void RootInput::Open(const std::vector<std::string>& files, const std::string& tree,
                     long long first_entry, const std::vector<qel::BranchRequest>& branches) {
  reader_.reset();
  chain_.reset();
  branch_types_.clear();
  optional_missing_.clear();
  file_of_tree_.clear();
  file_count_ = 0;
  facts_ = qel::ChainFacts{tree, 0, {}};
  auto chain = std::make_unique<TChain>(tree.c_str());
  qel::BranchTypeCheck check(branches);
  std::vector<std::string> empty_files;
  std::vector<std::string> paths;
  if (frozen_ != nullptr) {
    for (const auto& input : frozen_->inputs) paths.push_back(input.path);
  } else {
    paths = qel::expand_input_files(files);
  }
  try {
    Long64_t total = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string& path = paths[i];
      // A frozen chain's file is compared before it is read: a replaced file
      // may not even open as the saved one did.
      if (frozen_ != nullptr) check_frozen_file(frozen_->inputs[i], frozen_record_);
      const auto one = qel::connect_input_file(path, tree);
      const Long64_t entries = one->GetEntries();
      // Summed here too: ROOT's own chain would let a total past 64 bits wrap.
      total = qel::add_chain_entries(total, entries, path);
      facts_.inputs.push_back(qel::identify_input(path, static_cast<std::uint64_t>(entries)));
      facts_.entries = static_cast<std::uint64_t>(total);
      if (frozen_ != nullptr)
        qel::check_input_unchanged(frozen_->inputs[i], facts_.inputs.back(), frozen_record_);
      const int file = file_count_++;
      // A file without entries is left out of the chain: it has nothing to
      // read, and its branches, never read, need no check. Every other file is
      // added with the count just read, so that the chain need not open it
      // again. ROOT sums the counts given; one file added uncounted
      // (kMaxEntries) among counted ones would make that sum overflow, and a
      // file added with 0 would be opened again, reported and not kept.
      if (entries <= 0) {
        empty_files.push_back(path);
        continue;
      }
      check.CheckFile(*one, path);
      chain->Add(path.c_str(), entries);
      file_of_tree_.push_back(file);
    }
    // Only empty files: a reader over a chain of no tree is not something to
    // rely on, so the chain gets them all, uncounted (none counted is fine for
    // ROOT), and reads as ending before its first entry.
    if (file_of_tree_.empty()) {
      for (const auto& path : empty_files) {
        chain->Add(path.c_str(), TTree::kMaxEntries);
        file_of_tree_.push_back(static_cast<int>(file_of_tree_.size()));
      }
    }
  } catch (const qel::Error&) {
    throw;
  } catch (const std::runtime_error& error) {
    // A malformed row of a text tree: the text already names the file and line.
    throw qel::Error(error.what());
  }
  // Counting a chain of files without entries opens them again, and ROOT
  // prints about each: the run says so itself.
  const qel::LibraryMessageFilter filter;
  chain_ = std::move(chain);
  reader_ = std::make_unique<TTreeReader>(chain_.get());
  // ROOT refuses (and prints about) a range that starts past the last entry and
  // would then read from entry 0. Standing on the last entry instead makes the
  // first Next() fail, so that nothing is treated.
  const Long64_t entries = chain_->GetEntries();
  if (first_entry > 0 && first_entry < entries) {
    reader_->SetEntriesRange(first_entry, -1);
  } else if (first_entry > 0 && entries > 0) {
    reader_->SetEntry(entries - 1);
  }
  branch_types_ = check.Types();
  optional_missing_ = check.OptionalBranchMissing();
}
