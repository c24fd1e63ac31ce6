/*
 * Sizes, merges and reads out the counters of one efficiency, which the header's fill methods
 * grow. Cells lie in flat vectors with x running fastest, and the per-flange vectors repeat that
 * layout once per block: a flange's own block, then those of its crystals. count() and
 * count_weighted() compute the same offsets as results(), so the layout can only change in all of
 * them together. The totals are shared by every block, since only passed entries are split by
 * flange.
 */
#include "EfficiencyHistogram.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace qel {

// The initializers read members set before them (x_ needs definition_, total_ needs both axes), so
// the order of declaration in the class matters. With 10 bins, 2 flanges and crystals, total_ has
// 12 counters and passed_by_flange_ has 2 * 5 * 12 = 120.
EfficiencyHistogram::EfficiencyHistogram(EfficiencyDefinition definition, std::vector<int> flanges,
                                         bool crystals)
    : definition_(std::move(definition)),
      flanges_(std::move(flanges)),
      x_(definition_.bins, definition_.low, definition_.high),
      y_(definition_.two_d ? BinAxis(definition_.y_bins, definition_.y_low, definition_.y_high)
                           : BinAxis(1, 0, 1)),
      blocks_per_flange_(crystals ? 1 + kCrystals : 1),
      total_(x_.slots() * (definition_.two_d ? y_.slots() : 1), 0),
      passed_(total_.size(), 0),
      passed_by_flange_(flanges_.size() * blocks_per_flange_ * total_.size(), 0),
      total_x_(total_.size()),
      passed_x_(total_.size()),
      passed_by_flange_x_(passed_by_flange_.size()),
      smallest_(std::numeric_limits<double>::infinity()),
      largest_(-std::numeric_limits<double>::infinity()) {
  // An unweighted efficiency leaves these vectors empty, and Add() and counter_bytes() then find
  // nothing in them.
  if (definition_.weighted()) {
    for (auto* sums : {&total_w_, &total_w2_, &passed_w_, &passed_w2_}) sums->resize(total_.size());
    passed_by_flange_w_.resize(passed_by_flange_.size());
    passed_by_flange_w2_.resize(passed_by_flange_.size());
  }
  // -1 marks a flange without blocks, which count() tests before it computes an offset. The listed
  // flanges index this array, so they must lie within 0 to kLastFlange.
  flange_index_.fill(-1);
  for (std::size_t i = 0; i < flanges_.size(); ++i)
    flange_index_[flanges_[i]] = static_cast<int>(i);
}

std::uint64_t EfficiencyHistogram::entries() const {
  std::uint64_t sum = 0;
  for (const std::uint64_t count : total_) sum += count;
  return sum;
}

namespace {

template <typename T>
void add_to(std::vector<T>& into, const std::vector<T>& from) {
  // Goes by the size of `into`, so `from` must be at least as long: both histograms need the same
  // bins, flanges and weighting.
  for (std::size_t i = 0; i < into.size(); ++i) into[i] += from[i];
}

}  // namespace

void EfficiencyHistogram::Add(const EfficiencyHistogram& other) {
  add_to(total_, other.total_);
  add_to(passed_, other.passed_);
  add_to(passed_by_flange_, other.passed_by_flange_);
  for (auto [into, from] : {std::pair{&total_w_, &other.total_w_},
                            {&total_w2_, &other.total_w2_},
                            {&passed_w_, &other.passed_w_},
                            {&passed_w2_, &other.passed_w2_},
                            {&passed_by_flange_w_, &other.passed_by_flange_w_},
                            {&passed_by_flange_w2_, &other.passed_by_flange_w2_},
                            {&total_x_, &other.total_x_},
                            {&passed_x_, &other.passed_x_},
                            {&passed_by_flange_x_, &other.passed_by_flange_x_}})
    add_to(*into, *from);
  // A histogram still without entries holds +inf and -inf here, which lose both comparisons, so
  // merging it moves neither bound.
  smallest_ = other.smallest_ < smallest_ ? other.smallest_ : smallest_;
  largest_ = other.largest_ > largest_ ? other.largest_ : largest_;
}

std::size_t EfficiencyHistogram::counter_bytes() const {
  const std::size_t counts = total_.size() + passed_.size() + passed_by_flange_.size();
  // sizeof leaves out the limbs an ExactSum may have allocated, so the result is a lower figure.
  const std::size_t sums = total_w_.size() + total_w2_.size() + passed_w_.size() +
                           passed_w2_.size() + passed_by_flange_w_.size() +
                           passed_by_flange_w2_.size() + total_x_.size() + passed_x_.size() +
                           passed_by_flange_x_.size();
  return counts * sizeof(std::uint64_t) + sums * sizeof(ExactSum);
}

std::array<std::uint64_t, 2> EfficiencyHistogram::outside_x() const {
  std::array<std::uint64_t, 2> outside{0, 0};
  // Each step lands on the x underflow of the next row of y, and the last slot of that row is its
  // overflow: with 12 slots of x, cells 0 and 11, then 12 and 23.
  for (std::size_t cell = 0; cell < total_.size(); cell += x_.slots()) {
    outside[0] += total_[cell];
    outside[1] += total_[cell + x_.slots() - 1];
  }
  return outside;
}

std::array<std::uint64_t, 2> EfficiencyHistogram::outside_y() const {
  std::array<std::uint64_t, 2> outside{0, 0};
  // The first row is y's underflow and the last its overflow. Their corner cells count in
  // outside_x() too, so the two results overlap.
  const std::size_t last_row = total_.size() - x_.slots();
  for (std::size_t x = 0; x < x_.slots(); ++x) {
    outside[0] += total_[x];
    outside[1] += total_[last_row + x];
  }
  return outside;
}

void append_result_rows(std::vector<ResultRow>& rows, const EfficiencyHistogram& histogram,
                        const std::string& flange, const std::uint64_t* total,
                        const std::uint64_t* passed, const std::string& crystal,
                        std::array<const ExactSum*, 4> sums,
                        std::array<const ExactSum*, 2> x_sums) {
  const BinAxis& x = histogram.x_axis();
  const BinAxis& y = histogram.y_axis();
  const bool two_d = histogram.definition().two_d;
  const std::size_t cells = x.slots() * (two_d ? y.slots() : 1);
  for (std::size_t slot = 0; slot < cells; ++slot) {
    ResultRow row;
    row.name = histogram.definition().name;
    row.flange = flange;
    row.crystal = crystal;
    // With 12 slots of x, slot 25 is x slot 25 % 12 = 1 in y slot 25 / 12 = 2.
    row.bin_low = x.slot_low(slot % x.slots());
    row.bin_high = x.slot_high(slot % x.slots());
    if (two_d) {
      row.two_d = true;
      row.y_low = y.slot_low(slot / x.slots());
      row.y_high = y.slot_high(slot / x.slots());
    }
    // count_weighted() leaves passed_by_flange_ at zero, so a weighted block has to be read from
    // its sums.
    if (sums[0] != nullptr) {
      row.weights = WeightSums{sums[0][slot], sums[1][slot], sums[2][slot], sums[3][slot]};
    } else {
      row.total = total[slot];
      row.passed = passed[slot];
    }
    if (x_sums[0] != nullptr && histogram.binned(slot))
      row.x_sums = XSums{x_sums[0][slot], x_sums[1][slot]};
    row.interval = histogram.definition().interval;
    // It is given only the row, so the counts or sums and the interval must be in place by now.
    set_efficiency(row);
    rows.push_back(std::move(row));
  }
}

std::vector<ResultRow> EfficiencyHistogram::results() const {
  std::vector<ResultRow> rows;
  const bool weighted = definition_.weighted();
  // The sums of the block of passed entries that starts at `at`, with the totals'.
  const auto sums = [&](const std::vector<ExactSum>& passed_w,
                        const std::vector<ExactSum>& passed_w2, std::size_t at) {
    if (!weighted) return std::array<const ExactSum*, 4>{nullptr, nullptr, nullptr, nullptr};
    return std::array<const ExactSum*, 4>{total_w_.data(), passed_w.data() + at, total_w2_.data(),
                                          passed_w2.data() + at};
  };
  append_result_rows(rows, *this, "all", total_.data(), passed_.data(), "",
                     sums(passed_w_, passed_w2_, 0), {total_x_.data(), passed_x_.data()});
  for (std::size_t i = 0; i < flanges_.size(); ++i) {
    const std::string flange = std::to_string(flanges_[i]);
    for (std::size_t b = 0; b < blocks_per_flange_; ++b) {
      // Flange index 2 and b = 3, with 5 blocks of 12 cells, start at (2 * 5 + 3) * 12 = 156,
      // where count() puts crystal 2. b = 0 is the whole flange, so its crystal text stays empty.
      const std::size_t at = (i * blocks_per_flange_ + b) * total_.size();
      append_result_rows(rows, *this, flange, total_.data(), passed_by_flange_.data() + at,
                         b == 0 ? "" : std::to_string(b - 1),
                         sums(passed_by_flange_w_, passed_by_flange_w2_, at),
                         {total_x_.data(), passed_by_flange_x_.data() + at});
    }
  }
  return rows;
}

}  // namespace qel
