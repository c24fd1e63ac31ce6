#include "ExpressionBlock.h"

namespace qel {

ExpressionBlock::ExpressionBlock(const std::array<bool, kLastFlange + 1>& listed,
                                 UnlistedFlanges& unlisted)
    : listed_(listed),
      unlisted_(unlisted),
      flange_values_(std::make_unique<double[]>(kEntries)),
      passed_elsewhere_(std::make_unique<bool[]>(kEntries)) {}

ExpressionBlock::~ExpressionBlock() = default;

double* ExpressionBlock::column_of(const std::string& branch, const ValueOf& value_of) {
  auto& column = column_by_branch_[branch];
  if (column == nullptr) {
    columns_.push_back({value_of(branch), std::make_unique<double[]>(kEntries)});
    column = columns_.back().data.get();
  }
  return column;
}

ExpressionBlock::Operand ExpressionBlock::operand(const std::string& text, bool expression,
                                                  const ValueOf& value_of) {
  Operand o;
  if (!expression) {
    o.values = column_of(text, value_of);
    return o;
  }
  for (const auto& branch : expression_branches(text)) column_of(branch.name, value_of);
  o.expression = std::make_unique<BulkExpression>(text, column_by_branch_);
  o.results = std::make_unique<double[]>(kEntries);
  o.values = o.results.get();
  return o;
}

void ExpressionBlock::Add(EfficiencyHistogram& histogram, const ValueOf& value_of) {
  const EfficiencyDefinition& d = histogram.definition();
  Efficiency e{&histogram, operand(d.x_branch, d.x_is_expression(), value_of),
               operand(d.passed_branch, d.passed_is_expression(), value_of), Operand{}};
  if (!d.selection.empty()) e.selection = operand(d.selection, true, value_of);
  efficiencies_.push_back(std::move(e));
}

void ExpressionBlock::Count() {
  const int count = count_;
  count_ = 0;
  if (count == 0) return;
  for (auto& e : efficiencies_)
    for (Operand* o : {&e.x, &e.passed, &e.selection})
      if (o->expression) o->expression->Evaluate(o->results.get(), count);
  for (const auto& e : efficiencies_) {
    const double* x = e.x.values;
    const double* passed = e.passed.values;
    const double* selection = e.selection.values;
    for (int i = 0; i < count; ++i) {
      // An entry the selection leaves out counts nowhere: neither in the
      // totals nor among the passed entries of any flange.
      if (selection != nullptr && selection[i] == 0) continue;
      const bool passed_here = passed[i] != 0;
      passed_elsewhere_[i] = passed_elsewhere_[i] || passed_here;
      const double value = flange_values_[i];
      e.histogram->fill(
          x[i], passed_here,
          value >= kFirstFlange && value <= kLastFlange ? static_cast<int>(value) : 0);
    }
  }
  if (flange_ == nullptr) return;
  for (int i = 0; i < count; ++i) {
    const double value = flange_values_[i];
    const int flange = value >= kFirstFlange && value <= kLastFlange ? static_cast<int>(value) : 0;
    if (passed_elsewhere_[i] && !listed_[static_cast<std::size_t>(flange)]) unlisted_.record(value);
  }
}

}  // namespace qel
