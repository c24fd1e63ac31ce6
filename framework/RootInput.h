#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BranchCheck.h"
#include "ChainRecord.h"
#include "NumericType.h"

class TChain;
class TTreeReader;

// The input of the run: the chain of the input files and the reader over it,
// owned until the input goes. The driver's input is the singleton; a test or
// a tool may make its own and hand it to a detector manager.
class RootInput {
 public:
  // The argument is not used (the input is set up by Open()): it is there
  // because the driver passes a configuration name.
  static RootInput* getInstance(std::string configFile = "configFile");
  static void Destroy();

  RootInput();
  ~RootInput();
  RootInput(const RootInput&) = delete;
  RootInput& operator=(const RootInput&) = delete;

  // Builds the chain of `files` (trees named `tree`; a name with shell wildcards
  // stands for the files it matches) and its reader, positioned so
  // that the first Next() loads entry `first_entry`. Before anything is read,
  // every file is opened and checked: it must hold the tree, every row must be
  // well formed, and in a file with entries each requested branch must be fit
  // for its role and of the same type as in the other files (BranchTypeCheck).
  // Throws qel::Error on the first problem.
  void Open(const std::vector<std::string>& files, const std::string& tree, long long first_entry,
            const std::vector<qel::BranchRequest>& branches);
  // Makes the next Open() read the files of `chain` (saved in the chain record
  // `record_path`) as they are listed, without expanding patterns, its `files`
  // unused; each must still be the file the record saved (same size,
  // modification time, UUID and entries), or Open() throws qel::Error naming
  // it before anything of it is read.
  void FreezeChain(const qel::ChainFacts& chain, std::string record_path);

  // The chain Open() built: each file's identity, in chain order.
  const qel::ChainFacts& Chain() const { return facts_; }

  // Null until Open(); the reader and chain are the caller's to advance.
  TTreeReader* GetTreeReader() const { return reader_.get(); }
  TChain* GetChain() const { return chain_.get(); }
  // The type of each requested branch in the input; empty when no file has
  // entries. An optional branch is listed where it is an integer.
  const std::map<std::string, qel::NumericType>& BranchTypes() const { return branch_types_; }
  // One text per file with entries that lacks an optional integer branch.
  const std::vector<std::string>& OptionalBranchMissing() const { return optional_missing_; }
  // The input files, those without entries included (the chain holds only the
  // others), and the index among them of the chain's tree `tree` (-1 for none),
  // so that a count of trees tells files as the user gave them.
  int InputFileCount() const { return file_count_; }
  // The path of the input file that holds the chain's tree `tree` (as
  // GetTreeNumber() counts them), or "" for none.
  std::string PathOfTree(int tree) const {
    const int file = InputFileOfTree(tree);
    return file >= 0 && static_cast<std::size_t>(file) < facts_.inputs.size()
               ? facts_.inputs[static_cast<std::size_t>(file)].path
               : std::string();
  }
  // Inline: the progress line asks for every entry.
  int InputFileOfTree(int tree) const {
    return tree >= 0 && static_cast<std::size_t>(tree) < file_of_tree_.size()
               ? file_of_tree_[static_cast<std::size_t>(tree)]
               : -1;
  }

 private:
  std::unique_ptr<TChain> chain_;
  std::unique_ptr<TTreeReader> reader_;  // declared after chain_: goes first
  std::map<std::string, qel::NumericType> branch_types_;
  std::vector<std::string> optional_missing_;
  std::vector<int> file_of_tree_;  // by chain tree: the index of its input file
  int file_count_ = 0;
  qel::ChainFacts facts_;
  const qel::ChainFacts* frozen_ = nullptr;
  std::string frozen_record_;
};
