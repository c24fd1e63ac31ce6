#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BranchExpression.h"
#include "DetectorConfiguration.h"
#include "EfficiencyHistogram.h"
#include "EntryPlace.h"
#include "NumericBranchValue.h"

namespace qel {

// Counts the efficiencies that have an expression or a selection, a block of
// entries at a time: each entry's branch values are kept as doubles, one
// column per branch, and every expression is evaluated over the whole block in
// one call before the block's entries are filled into the histograms.
//
// With SetPlaceSources it counts every efficiency, plain ones too, and works
// out the entries' flanges and crystals itself: the columns are then filled
// many entries at a time (Staged) by whoever holds the values in bulk. The
// weight of a plain efficiency is checked before any expression's, entry by
// entry, as a fill per entry meets it.
class ExpressionBlock {
 public:
  struct Column {
    NumericBranchValue* value;
    std::unique_ptr<double[]> data;
  };

  static constexpr int kEntries = 4096;
  using ValueOf = std::function<NumericBranchValue*(const std::string& branch)>;

  // A passed entry placed outside the flange blocks, kept for the warnings.
  struct Outsider {
    EntryPlace place;
    double flange, crystal;
  };

  // `places` tells the flanges (and crystals) with a block of results and
  // records the passed entries outside them; it must outlive the block.
  explicit ExpressionBlock(EntryPlaces& places);
  ~ExpressionBlock();

  // A block that counts the same efficiencies from the same reader values
  // into `histograms` (copies of this block's, made before any entry is
  // counted, appended there), for counting other entries of the pass on
  // another thread; its columns are in the same order. Its outsiders are kept
  // (KeepOutsiders).
  std::unique_ptr<ExpressionBlock> Copy(std::deque<EfficiencyHistogram>& histograms) const;
  EntryPlaces& places() const { return entry_places_; }
  // The histograms it counts into, in the order they were added.
  std::vector<EfficiencyHistogram*> histograms() const;
  // The passed entries outside the flange blocks are kept, in entry order,
  // for TakeOutsiders, instead of being recorded in the places: blocks
  // counted on several threads record them in the pass's order.
  void KeepOutsiders() { keep_outsiders_ = true; }
  std::vector<Outsider> TakeOutsiders() { return std::move(outsiders_); }
  // The next entry staged is the pass's entry `first` (counted from 0).
  void StartAt(std::uint64_t first) { first_ = first; }

  // Counts `histogram`'s efficiency here; `value_of` gives the reader value of a branch.
  void Add(EfficiencyHistogram& histogram, const ValueOf& value_of);
  // Whether there are flange results (whose outsiders are recorded).
  void SetFlanges(bool flanges) { flanges_given_ = flanges; }
  // The entries' flange and crystal values come from these settings (a
  // branch or an expression; empty: none) over the columns; Take is not used.
  void SetPlaceSources(const std::string& flange, const std::string& crystal,
                       const ValueOf& value_of);

  // The columns to fill, each from its reader value, at staged() onwards.
  const std::vector<Column>& columns() const { return columns_; }
  int staged() const { return count_; }
  // `n` more entries are in the columns (staged() + n <= kEntries); counts
  // the block once it is full.
  void Staged(int n) {
    Hold(n);
    if (count_ == kEntries) Count();
  }
  // The same, leaving a full block to be counted by whoever Count()s it.
  void Hold(int n) {
    for (int i = 0; i < n; ++i) passed_elsewhere_[count_ + i] = false;
    count_ += n;
  }
  // Stages the entry on which the reader stands, from the reader values.
  void TakeValues() {
    for (auto& column : columns_) column.data[count_] = column.value->AsDouble();
    Staged(1);
  }
  // Throws RefusedWeight for the first entry staged whose weight a plain
  // efficiency does not accept, as the fill of that entry would.
  void CheckPlain() const;
  // Keeps the entry on which the reader stands, whose flange and crystal
  // values are `flange` and `crystal` and placed at `place`, and which another
  // efficiency counted as passed when `passed`; counts the block once it is full.
  void Take(double flange, double crystal, const EntryPlace& place, bool passed) {
    for (auto& column : columns_) column.data[count_] = column.value->AsDouble();
    flange_values_[count_] = flange;
    crystal_values_[count_] = crystal;
    places_[count_] = place;
    passed_elsewhere_[count_] = passed;
    if (++count_ == kEntries) Count();
  }
  // Counts the entries kept so far. Throws RefusedWeight for an entry that
  // counts with a weight not accepted.
  void Count();

 private:
  // One of x, passed and the selection: a branch's column or an expression's values.
  struct Operand {
    const double* values = nullptr;
    std::unique_ptr<BulkExpression> expression;
    std::unique_ptr<double[]> results;
  };
  struct Efficiency {
    EfficiencyHistogram* histogram;
    Operand x, passed, selection, weight, y;  // y: a two-dimensional efficiency's
    bool plain;                               // no expression, no selection
  };

  double* column_of(const std::string& branch, const ValueOf& value_of);
  Operand operand(const std::string& text, bool expression, const ValueOf& value_of);

  EntryPlaces& entry_places_;
  bool flanges_given_ = false;
  bool keep_outsiders_ = false;
  std::vector<Outsider> outsiders_;
  // The reader value of each branch, and the place settings, for Copy.
  std::map<std::string, NumericBranchValue*> value_by_branch_;
  std::string flange_source_, crystal_source_;
  std::vector<Column> columns_;
  std::map<std::string, double*> column_by_branch_;
  // The values of each expression text, evaluated once per block however
  // many efficiencies give it.
  std::map<std::string, const double*> values_by_expression_;
  std::vector<Efficiency> efficiencies_;
  bool plain_weighted_ = false;  // a plain efficiency has a weight
  bool place_sources_ = false;
  Operand flange_, crystal_;  // with place sources: null values for none
  std::unique_ptr<double[]> flange_values_;
  std::unique_ptr<double[]> crystal_values_;
  std::unique_ptr<EntryPlace[]> places_;
  std::unique_ptr<bool[]> passed_elsewhere_;
  int count_ = 0;
  std::uint64_t first_ = 0;  // the pass's entries counted in earlier blocks
};

}  // namespace qel
