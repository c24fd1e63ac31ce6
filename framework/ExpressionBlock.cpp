/*
 * Turns staged entries, kept as columns of doubles, into histogram fills a block at a time. Add
 * and SetPlaceSources resolve each setting to an Operand, which points at a branch's column or at
 * an expression's results, and so decide which columns exist. Count then evaluates the
 * expressions, places the entries if it has place sources, runs one efficiency after another over
 * the whole block, and last handles the passed entries' places. Copy repeats the setup over the
 * same reader values.
 */
#include "ExpressionBlock.h"

#include "EntryWeight.h"

namespace qel {

ExpressionBlock::ExpressionBlock(EntryPlaces& places)
    : entry_places_(places),
      flange_values_(std::make_unique<double[]>(kEntries)),
      crystal_values_(std::make_unique<double[]>(kEntries)),
      places_(std::make_unique<EntryPlace[]>(kEntries)),
      passed_elsewhere_(std::make_unique<bool[]>(kEntries)) {}

ExpressionBlock::~ExpressionBlock() = default;

// One column per branch, however many operands name it. A new column starts as zeros, so one added
// after entries are staged would hold 0 for them: the setup comes before the first entry.
double* ExpressionBlock::column_of(const std::string& branch, const ValueOf& value_of) {
  auto& column = column_by_branch_[branch];
  if (column == nullptr) {
    columns_.push_back({value_of(branch), std::make_unique<double[]>(kEntries)});
    // The pointer is to the heap array, not to the Column, so it stays good when columns_ grows
    // and moves its elements.
    column = columns_.back().data.get();
    value_by_branch_.emplace(branch, columns_.back().value);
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
  const auto known = values_by_expression_.find(text);
  // The operand that first gave this text owns the expression and its results. This one only
  // borrows the values, and its null expression keeps Count from evaluating the text again.
  if (known != values_by_expression_.end()) {
    o.values = known->second;
    return o;
  }
  // The branches' columns must exist before the expression is built, as it is given the map of
  // them.
  for (const auto& branch : expression_branches(text)) column_of(branch.name, value_of);
  o.expression = std::make_unique<BulkExpression>(text, column_by_branch_);
  o.results = std::make_unique<double[]>(kEntries);
  o.values = o.results.get();
  values_by_expression_.emplace(text, o.values);
  return o;
}

void ExpressionBlock::Add(EfficiencyHistogram& histogram, const ValueOf& value_of) {
  const EfficiencyDefinition& d = histogram.definition();
  // Braces evaluate their operands from left to right, so x's columns come before passed's. Copy
  // relies on this fixed order.
  Efficiency e{&histogram,
               operand(d.x_branch, d.x_is_expression(), value_of),
               operand(d.passed_branch, d.passed_is_expression(), value_of),
               Operand{},
               Operand{},
               Operand{},
               !d.has_expression()};
  plain_weighted_ = plain_weighted_ || (e.plain && d.weighted());
  if (!d.selection.empty()) e.selection = operand(d.selection, true, value_of);
  if (d.weighted()) e.weight = operand(d.weight, d.weight_is_expression(), value_of);
  if (d.two_d) e.y = operand(d.y_branch, d.y_is_expression(), value_of);
  efficiencies_.push_back(std::move(e));
}

void ExpressionBlock::SetPlaceSources(const std::string& flange, const std::string& crystal,
                                      const ValueOf& value_of) {
  place_sources_ = true;
  flange_source_ = flange;
  crystal_source_ = crystal;
  if (!flange.empty()) flange_ = operand(flange, !is_branch_name(flange), value_of);
  if (!crystal.empty()) crystal_ = operand(crystal, !is_branch_name(crystal), value_of);
}

std::unique_ptr<ExpressionBlock> ExpressionBlock::Copy(
    std::deque<EfficiencyHistogram>& histograms) const {
  auto copy = std::make_unique<ExpressionBlock>(entry_places_);
  const ValueOf value_of = [this](const std::string& branch) {
    return value_by_branch_.at(branch);
  };
  // Added in the same order, the efficiencies make the same columns in the same order.
  for (const auto& e : efficiencies_) {
    // A deque's push_back leaves its elements where they are, so the pointers kept by earlier Adds
    // stay valid.
    histograms.push_back(*e.histogram);
    copy->Add(histograms.back(), value_of);
  }
  if (place_sources_) copy->SetPlaceSources(flange_source_, crystal_source_, value_of);
  copy->SetFlanges(flanges_given_);
  copy->KeepOutsiders();
  return copy;
}

std::vector<EfficiencyHistogram*> ExpressionBlock::histograms() const {
  std::vector<EfficiencyHistogram*> list;
  for (const auto& e : efficiencies_) list.push_back(e.histogram);
  return list;
}

// Runs before the expressions are evaluated, so it can use only weights that are already in a
// branch's column. With bad weights at entry 7 for the first efficiency and entry 3 for the
// second, entry 3 is the one thrown.
void ExpressionBlock::CheckPlain() const {
  if (!plain_weighted_) return;
  // Entry by entry, then efficiency by efficiency: the order of a fill per entry.
  for (int i = 0; i < count_; ++i)
    for (const auto& e : efficiencies_)
      if (e.plain && e.weight.values != nullptr && !weight_accepted(e.weight.values[i]))
        throw RefusedWeight{first_ + static_cast<std::uint64_t>(i), &e.histogram->definition(),
                            e.weight.values[i]};
}

void ExpressionBlock::Count() {
  const int count = count_;
  if (count == 0) return;
  CheckPlain();
  // The block is emptied and first_ moved on before anything is filled; the locals keep the old
  // values. With first_ 4096 and 4096 entries staged, first_ becomes 8192, while entry 10 of this
  // block is still reported as 4106.
  count_ = 0;
  const std::uint64_t first = first_;
  first_ += static_cast<std::uint64_t>(count);
  // All results are computed before any fill, because an efficiency may borrow values that a later
  // operand owns.
  for (auto& e : efficiencies_)
    for (Operand* o : {&e.x, &e.passed, &e.selection, &e.weight, &e.y})
      if (o->expression) o->expression->Evaluate(o->results.get(), count);
  if (place_sources_) {
    for (Operand* o : {&flange_, &crystal_})
      if (o->expression) o->expression->Evaluate(o->results.get(), count);
    for (int i = 0; i < count; ++i) {
      flange_values_[i] = flange_.values != nullptr ? flange_.values[i] : 0;
      crystal_values_[i] = crystal_.values != nullptr ? crystal_.values[i] : 0;
      // Without a flange setting the entry gets a default place, even when a crystal is given.
      places_[i] = flange_.values != nullptr
                       ? entry_places_.of(flange_values_[i], crystal_values_[i])
                       : EntryPlace{};
    }
  }
  const EntryPlace* places = places_.get();
  bool* passed_elsewhere = passed_elsewhere_.get();
  for (const auto& e : efficiencies_) {
    const double* x = e.x.values;
    const double* passed = e.passed.values;
    const double* selection = e.selection.values;
    const double* weight = e.weight.values;
    const double* y = e.y.values;
    EfficiencyHistogram& histogram = *e.histogram;
    // An entry the selection leaves out counts nowhere: neither in the
    // totals nor among the passed entries of any flange. Nor is it weighed.
    if (weight != nullptr) {
      for (int i = 0; i < count; ++i) {
        // Comes before the weight check, so an unacceptable weight on an entry left out does not
        // stop the run.
        if (selection != nullptr && selection[i] == 0) continue;
        const bool passed_here = passed[i] != 0;
        // Adds to what Take or Hold stored, so after the loop the flag says whether any efficiency
        // passed the entry.
        passed_elsewhere[i] = passed_elsewhere[i] || passed_here;
        // Efficiencies run one after another here, so a bad weight at entry 9 of the first is
        // thrown before one at entry 2 of the second. The entries before it are already filled.
        if (!weight_accepted(weight[i]))
          throw RefusedWeight{first + static_cast<std::uint64_t>(i), &histogram.definition(),
                              weight[i]};
        if (y != nullptr)
          histogram.fill_weighted_2d(x[i], y[i], passed_here, places[i].flange, weight[i],
                                     places[i].crystal);
        else
          histogram.fill_weighted(x[i], passed_here, places[i].flange, weight[i],
                                  places[i].crystal);
      }
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (selection != nullptr && selection[i] == 0) continue;
      const bool passed_here = passed[i] != 0;
      passed_elsewhere[i] = passed_elsewhere[i] || passed_here;
      if (y != nullptr)
        histogram.fill_2d(x[i], y[i], passed_here, places[i].flange, places[i].crystal);
      else
        histogram.fill(x[i], passed_here, places[i].flange, places[i].crystal);
    }
  }
  if (!flanges_given_) return;
  // One pass after all the efficiencies, so an entry that several of them passed is handled once,
  // in entry order.
  for (int i = 0; i < count; ++i) {
    if (!passed_elsewhere[i]) continue;
    if (keep_outsiders_) {
      if (places[i].unlisted_flange || places[i].bad_crystal)
        outsiders_.push_back({places[i], flange_values_[i], crystal_values_[i]});
    } else {
      entry_places_.Record(places[i], flange_values_[i], crystal_values_[i]);
    }
  }
}

}  // namespace qel
