#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "BranchExpression.h"
#include "NumericBranchValue.h"

namespace qel {

// The value, entry by entry, of a setting that is a branch or an expression of
// branches (the flange, the crystal): a branch is read at its own type, an
// expression evaluated over the entry on which the reader stands.
class EntrySource {
 public:
  using ValueOf = std::function<NumericBranchValue*(const std::string& branch)>;

  // `text` is a branch name or an expression whose syntax was checked.
  EntrySource(const std::string& text, const ValueOf& value_of);
  ~EntrySource();
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  double Value() {
    if (branch_ != nullptr) return branch_->AsDouble();
    return Evaluate();
  }

 private:
  double Evaluate();

  NumericBranchValue* branch_ = nullptr;
  // One value per branch the expression reads, and the reader value of each.
  std::map<std::string, double*> columns_;
  std::map<std::string, std::unique_ptr<double>> cells_;
  std::map<std::string, NumericBranchValue*> values_;
  std::unique_ptr<BulkExpression> expression_;
};

}  // namespace qel
