#pragma once

#include <memory>
#include <string>
#include <vector>

class TChain;
class TTreeReader;

// The input of the run: the chain of the input files and the reader over it.
// It owns both until Destroy().
class RootInput {
 public:
  // The argument is not used: the input is set up by Open().
  static RootInput* getInstance(std::string configFile = "configFile");
  static void Destroy();

  // Builds the chain of `files` (trees named `tree`) and its reader, positioned so
  // that the first Next() loads entry `first_entry`. Before anything is read,
  // every file is opened and checked: it must hold the tree, every row must be
  // well formed, and a file with entries must have the double branches
  // `double_branches` and the int branches `int_branches`. `optional_int_branch`
  // (may be empty) is looked for in every file with entries; HasOptionalBranch()
  // tells whether all of them have it. Throws qel::Error on the first problem.
  void Open(const std::vector<std::string>& files, const std::string& tree, long long first_entry,
            const std::vector<std::string>& double_branches,
            const std::vector<std::string>& int_branches, const std::string& optional_int_branch);

  TTreeReader* GetTreeReader() { return reader_.get(); }
  TChain* GetChain() { return chain_.get(); }
  bool HasOptionalBranch() const { return has_optional_branch_; }

  ~RootInput();

 private:
  RootInput();
  std::unique_ptr<TChain> chain_;
  std::unique_ptr<TTreeReader> reader_;  // declared after chain_: goes first
  bool has_optional_branch_ = false;
  static RootInput* instance_;
};
