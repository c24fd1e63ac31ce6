/*
 * Reads a setting either straight from one branch or through an expression, whose branch values
 * are copied into heap cells before each evaluation.
 */
#include "EntrySource.h"

namespace qel {

EntrySource::EntrySource(const std::string& text, const ValueOf& value_of) {
  if (is_branch_name(text)) {
    branch_ = value_of(text);
    return;
  }
  for (const auto& branch : expression_branches(text)) {
    auto& cell = cells_[branch.name];
    // A branch named twice keeps its first cell, whose address columns_ already holds.
    if (cell) continue;
    cell = std::make_unique<double>(0);
    columns_[branch.name] = cell.get();
    values_[branch.name] = value_of(branch.name);
  }
  expression_ = std::make_unique<BulkExpression>(text, columns_);
}

EntrySource::~EntrySource() = default;

double EntrySource::Evaluate() {
  for (const auto& [name, value] : values_) *columns_[name] = value->AsDouble();
  return expression_->EvaluateFirst();
}

}  // namespace qel
