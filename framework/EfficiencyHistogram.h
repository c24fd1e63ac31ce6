#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BinAxis.h"
#include "DetectorConfiguration.h"
#include "EfficiencyDefinitions.h"
#include "ExactSum.h"
#include "ResultsCsv.h"

namespace qel {

// The counters of one efficiency: per bin (per cell of x and y for a
// two-dimensional one) the entries (total) and those that
// passed, for the whole array and for each listed flange (over the same totals),
// and, with crystals, for each crystal 0 to 3 of each listed flange too.
// Slot 0 is the underflow (x < low), slots 1..bins the bins, slot bins+1 the
// overflow (x >= high). A NaN x has no bin; it is counted in the overflow so
// that every entry is counted somewhere.
class EfficiencyHistogram {
 public:
  EfficiencyHistogram(EfficiencyDefinition definition, std::vector<int> flanges,
                      bool crystals = false);

  const EfficiencyDefinition& definition() const { return definition_; }
  // The slot of x, between 0 and bins + 1.
  std::size_t slot_of(double x) const { return x_.slot_of(x); }
  // The lower edge of bin i (0..bins-1) or the upper edge of the last (i = bins).
  double edge(int i) const { return x_.edge(i); }
  const BinAxis& x_axis() const { return x_; }
  // A two-dimensional efficiency's y; one slot of no width otherwise.
  const BinAxis& y_axis() const { return y_; }
  // Whether `slot` (a cell of a two-dimensional efficiency) is a bin of x, and
  // of y, rather than an underflow or overflow of either.
  bool binned(std::size_t slot) const {
    return x_.binned(slot % x_.slots()) && (!definition_.two_d || y_.binned(slot / x_.slots()));
  }

  // Counts one entry; `flange` is ignored when it is not a listed one, and
  // `crystal` when it is not 0 to 3 or there are no crystal blocks. An entry of
  // a bin adds x to its blocks' exact sums of x, for the bin's mean x.
  void fill(double x, bool passed, int flange, int crystal = -1) {
    const std::size_t slot = slot_of(x);
    count(slot, x_.binned(slot), x, passed, flange, crystal);
  }
  // The same for a two-dimensional efficiency at (x, y).
  void fill_2d(double x, double y, bool passed, int flange, int crystal = -1) {
    const std::size_t x_slot = x_.slot_of(x), y_slot = y_.slot_of(y);
    count(x_slot + x_.slots() * y_slot, x_.binned(x_slot) && y_.binned(y_slot), x, passed, flange,
          crystal);
  }

  // Counts one entry of weight w (finite, not negative: see weight_refusal) for a
  // weighted efficiency: its sums of weights and of squared weights grow by w
  // and w * w, exactly, whatever the order of the entries, and an entry of a
  // bin adds w * x to the sums of x, for the bin's weighted mean x.
  void fill_weighted(double x, bool passed, int flange, double w, int crystal = -1) {
    const std::size_t slot = slot_of(x);
    count_weighted(slot, x_.binned(slot), x, passed, flange, w, crystal);
  }
  void fill_weighted_2d(double x, double y, bool passed, int flange, double w, int crystal = -1) {
    const std::size_t x_slot = x_.slot_of(x), y_slot = y_.slot_of(y);
    count_weighted(x_slot + x_.slots() * y_slot, x_.binned(x_slot) && y_.binned(y_slot), x, passed,
                   flange, w, crystal);
  }

  // The whole array's counts: every entry, those in the underflow and those in
  // the overflow (a NaN x among them; of a two-dimensional efficiency, the
  // first and last cells only).
  std::uint64_t entries() const;
  std::uint64_t underflow() const { return total_.front(); }
  std::uint64_t overflow() const { return total_.back(); }
  // Of a two-dimensional efficiency's entries: those below and above x's
  // range (over every y), or y's (over every x), NaN in the overflow.
  std::array<std::uint64_t, 2> outside_x() const;
  std::array<std::uint64_t, 2> outside_y() const;
  // The smallest and largest x counted, NaN left out; +inf and -inf before any.
  double smallest() const { return smallest_; }
  double largest() const { return largest_; }

  // Adds the counts and sums of `other`, a histogram of the same definition,
  // flanges and crystals: the same as counting its entries here, in any order.
  void Add(const EfficiencyHistogram& other);
  // The bytes its counters and sums take, about.
  std::size_t counter_bytes() const;

  // The rows of the results: the whole array, then one block per listed flange
  // (each followed by its crystals' blocks, 0 to 3, when there are crystals),
  // each from underflow to overflow, with efficiencies and intervals.
  std::vector<ResultRow> results() const;

 private:
  // Counts one entry in `slot` (a cell of a two-dimensional efficiency).
  // `binned`: the slot is a bin of x (and of y), whose sums of x grow; the
  // underflow and overflow of either keep no sums: they may hold infinities
  // and NaN.
  void count(std::size_t slot, bool binned, double x, bool passed, int flange, int crystal) {
    // Branch-free (min/max instructions): a NaN leaves both as they are.
    smallest_ = x < smallest_ ? x : smallest_;
    largest_ = x > largest_ ? x : largest_;
    ++total_[slot];
    if (binned) total_x_[slot].add(x);
    if (!passed) return;
    ++passed_[slot];
    if (binned) passed_x_[slot].add(x);
    if (flange < kFirstFlange || flange > kLastFlange || flange_index_[flange] < 0) return;
    const std::size_t block = static_cast<std::size_t>(flange_index_[flange]) * blocks_per_flange_;
    const std::size_t at = block * total_.size() + slot;
    ++passed_by_flange_[at];
    if (binned) passed_by_flange_x_[at].add(x);
    if (crystal >= 0 && static_cast<std::size_t>(crystal) + 1 < blocks_per_flange_) {
      const std::size_t in_crystal = at + (1 + static_cast<std::size_t>(crystal)) * total_.size();
      ++passed_by_flange_[in_crystal];
      if (binned) passed_by_flange_x_[in_crystal].add(x);
    }
  }
  void count_weighted(std::size_t slot, bool binned, double x, bool passed, int flange, double w,
                      int crystal) {
    smallest_ = x < smallest_ ? x : smallest_;
    largest_ = x > largest_ ? x : largest_;
    const double w2 = w * w;
    const double wx = w * x;
    ++total_[slot];
    total_w_[slot].add(w);
    total_w2_[slot].add(w2);
    if (binned) total_x_[slot].add(wx);
    if (!passed) return;
    ++passed_[slot];
    passed_w_[slot].add(w);
    passed_w2_[slot].add(w2);
    if (binned) passed_x_[slot].add(wx);
    if (flange < kFirstFlange || flange > kLastFlange || flange_index_[flange] < 0) return;
    const std::size_t block = static_cast<std::size_t>(flange_index_[flange]) * blocks_per_flange_;
    const std::size_t at = block * total_.size() + slot;
    passed_by_flange_w_[at].add(w);
    passed_by_flange_w2_[at].add(w2);
    if (binned) passed_by_flange_x_[at].add(wx);
    if (crystal >= 0 && static_cast<std::size_t>(crystal) + 1 < blocks_per_flange_) {
      const std::size_t in_crystal = at + (1 + static_cast<std::size_t>(crystal)) * total_.size();
      passed_by_flange_w_[in_crystal].add(w);
      passed_by_flange_w2_[in_crystal].add(w2);
      if (binned) passed_by_flange_x_[in_crystal].add(wx);
    }
  }

  EfficiencyDefinition definition_;
  std::vector<int> flanges_;
  BinAxis x_, y_;
  std::array<int, kLastFlange + 1> flange_index_;
  std::size_t blocks_per_flange_;  // 1, or 1 + kCrystals with crystal blocks
  std::vector<std::uint64_t> total_;
  std::vector<std::uint64_t> passed_;
  // One block of bins + 2 counters per listed flange (and per crystal of it),
  // back to back.
  std::vector<std::uint64_t> passed_by_flange_;
  // A weighted efficiency's sums, laid out as the counts (empty otherwise).
  std::vector<ExactSum> total_w_, total_w2_, passed_w_, passed_w2_;
  std::vector<ExactSum> passed_by_flange_w_, passed_by_flange_w2_;
  // The exact sums of x (of w * x when weighted) over the entries and the
  // passed entries of each bin, laid out as the counts; the underflow's and
  // overflow's stay zero.
  std::vector<ExactSum> total_x_, passed_x_, passed_by_flange_x_;
  double smallest_;
  double largest_;
};

// Appends the rows of one block of counters of `histogram` (bins + 2 each,
// underflow to overflow; a two-dimensional one's cells, y outer, x inner) for `flange` ("all" or a
// flange number) and `crystal` (empty for the flange's or the whole array's block), with
// efficiencies and intervals. results() is made of such blocks. A weighted
// efficiency's block gives its sums too (bins + 2 each), in the order of
// WeightSums; its rows then carry those instead of the counts. `x_sums`, when
// given, are the block's sums of x over the entries and the passed entries
// (bins + 2 each), which give the bins' rows their means.
void append_result_rows(std::vector<ResultRow>& rows, const EfficiencyHistogram& histogram,
                        const std::string& flange, const std::uint64_t* total,
                        const std::uint64_t* passed, const std::string& crystal = "",
                        std::array<const ExactSum*, 4> sums = {nullptr, nullptr, nullptr, nullptr},
                        std::array<const ExactSum*, 2> x_sums = {nullptr, nullptr});

}  // namespace qel
