#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NumericType.h"

class TTree;

namespace qel {

// What a branch is read for: binned (an efficiency's x branch: any number),
// tested for passing (an integer or Bool_t, passed when not zero), or looked
// for as an optional integer (Flange: without it the results are whole-array
// only, so its absence is no error), read by an expression (any number), or
// weighing the entries of an efficiency (any number).
enum class BranchRole { kBinned, kPassed, kOptionalInteger, kInExpression, kWeight };

// A branch that the run reads, its role, and who asked for it ("eff.txt:4", the
// detector file), named in every message about the branch.
struct BranchRequest {
  std::string branch;
  BranchRole role;
  std::string asked_by;
};

// Checks the requested branches of the input, file after file, before any entry
// is read: each must hold one number per entry, of a type its role accepts,
// and of one type in every file of the chain (a reader value reads one type).
// Branches nobody asked for are never looked at.
class BranchTypeCheck {
 public:
  explicit BranchTypeCheck(std::vector<BranchRequest> requests);

  // Checks the tree of the file `path`, which has entries (a one-file chain).
  // Throws qel::Error naming the file, the tree, the branch, what it is and who
  // asked for it.
  void CheckFile(TTree& tree, const std::string& path);

  // The types of the branches found so far (optional branches only where they
  // are integers); empty before any file was checked.
  const std::map<std::string, NumericType>& Types() const { return types_; }
  // For each checked file without an optional integer branch, why:
  // "run2.txt: tree 'T' has no integer branch 'Flange' (it is Float_t)", or
  // "... 'Flange' (it holds 'flange')" when a branch of a close name is there.
  const std::vector<std::string>& OptionalBranchMissing() const { return optional_missing_; }

 private:
  // Records `type` for the request's branch, or throws if an earlier file gave
  // it another one.
  void Record(const BranchRequest& request, NumericType type, const std::string& where,
              const std::string& path);

  std::vector<BranchRequest> requests_;
  std::map<std::string, NumericType> types_;
  std::map<std::string, std::string> first_file_;  // the file each type was first seen in
  std::vector<std::string> optional_missing_;
};

}  // namespace qel
