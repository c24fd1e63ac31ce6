#include "RootInput.h"

#include <TChain.h>
#include <TTreeReader.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BranchCheck.h"
#include "Errors.h"

RootInput* RootInput::instance_ = nullptr;

RootInput::RootInput() = default;
RootInput::~RootInput() = default;

RootInput* RootInput::getInstance(std::string /*configFile*/) {
  if (instance_ == nullptr) instance_ = new RootInput();
  return instance_;
}

void RootInput::Destroy() {
  delete instance_;
  instance_ = nullptr;
}

void RootInput::Open(const std::vector<std::string>& files, const std::string& tree,
                     long long first_entry, const std::vector<std::string>& double_branches,
                     const std::vector<std::string>& int_branches,
                     const std::string& optional_int_branch) {
  reader_.reset();
  chain_.reset();
  auto chain = std::make_unique<TChain>(tree.c_str());
  bool has_optional = !optional_int_branch.empty();
  try {
    for (const auto& path : files) {
      if (!std::ifstream(path))
        throw qel::Error("cannot open input file '" + path + "': " + std::strerror(errno));
      // A folder opens as a stream but holds no rows: say so rather than "no tree".
      if (std::filesystem::is_directory(path))
        throw qel::Error("cannot open input file '" + path + "': " + std::strerror(EISDIR));
      // nentries 0: the file is opened (and, for text trees, every row checked) now.
      TChain one(tree.c_str());
      if (one.Add(path.c_str(), 0) == 0)
        throw qel::Error("'" + path + "' holds no tree '" + tree + "'");
      const Long64_t entries = one.GetEntries();
      if (entries > 0) {
        qel::check_branches(one, path, double_branches, int_branches);
        if (has_optional) has_optional = qel::has_int_branch(one, optional_int_branch);
      }
      // The count is known: the chain need not open the file again to count it.
      // A file without entries is added with 0, which would open it again; it is
      // small, and the count stays right.
      chain->Add(path.c_str(), entries);
    }
  } catch (const qel::Error&) {
    throw;
  } catch (const std::runtime_error& error) {
    // A malformed row of a text tree: the text already names the file and line.
    throw qel::Error(error.what());
  }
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
  has_optional_branch_ = has_optional;
}
