/*
 * Words the counts of an efficiency histogram, and of flange or crystal values that a list lacks,
 * as one-line warnings; an empty string means there is nothing to say. range_warning() takes every
 * histogram: a two-dimensional one goes on to range_warning_2d(), and a one-dimensional one with
 * at most half of its entries outside the range goes on to one_bin_warning(). UnlistedFlanges
 * works in two stages: values are recorded one by one, then put into words at the end. Its total
 * is kept apart from its list of values, so the total stays exact once the list is full.
 */
#include "InputWarnings.h"

#include <algorithm>
#include <array>

#include "BranchExpression.h"
#include "ResultsCsv.h"

namespace qel {

namespace {

// Distinct values kept by UnlistedFlanges, and how many the warning names.
constexpr std::size_t kValuesKept = 64;
constexpr std::size_t kValuesNamed = 3;

std::string entries_text(std::uint64_t n) {
  return number_text(n) + (n == 1 ? " entry" : " entries");
}

}  // namespace

namespace {

constexpr const char* kUnitAdvice =
    " (energies in MeV against a range in keV fall in the first bin or below it, keV "
    "against MeV in the overflow)";

// When every entry lies inside the range, in one bin of several, though x takes
// more than one value: energies in MeV against a range in keV from 0 end so.
// One value throughout (a line source) is left alone.
std::string one_bin_warning(const EfficiencyHistogram& histogram) {
  const EfficiencyDefinition& d = histogram.definition();
  const double smallest = histogram.smallest();
  const double largest = histogram.largest();
  // The negated comparison stops here for equal values, for NaN, and for a smallest above the
  // largest, which range_warning() takes to mean that no entry had a number.
  if (d.bins < 2 || histogram.underflow() + histogram.overflow() > 0 || !(smallest < largest))
    return "";
  const std::size_t slot = histogram.slot_of(smallest);
  // Testing the two extremes is enough: a bin is one unbroken interval, so the values between them
  // lie in it too.
  if (histogram.slot_of(largest) != slot) return "";
  // Slots run one ahead of bins: slot 5 is bin 4, printed as [edge(4), edge(5)).
  const int bin = static_cast<int>(slot) - 1;
  return d.source + ":" + std::to_string(d.line) + ": efficiency '" + d.name + "': all " +
         entries_text(histogram.entries()) + " fall in one bin, [" +
         number_text(histogram.edge(bin)) + ", " + number_text(histogram.edge(bin + 1)) +
         "), of its " + std::to_string(d.bins) + "; " + d.x_branch + " ranges from " +
         number_text(smallest) + " to " + number_text(largest) +
         ": check the range and the unit of " + d.x_branch + kUnitAdvice;
}

}  // namespace

namespace {

// "x range [0, 1600) (underflow 3, overflow 9000)" when more than half of the
// entries fall outside the variable's range; "" otherwise.
std::string outside_text(const std::string& what, double low, double high,
                         std::array<std::uint64_t, 2> outside, std::uint64_t entries) {
  const std::uint64_t sum = outside[0] + outside[1];
  // Rounding the half down still means "more than half": 3 of 5 warns (3 > 2), 2 of 4 does not,
  // and a histogram without entries stays quiet (0 <= 0).
  if (sum <= entries / 2) return "";
  return number_text(sum) + " of " + entries_text(entries) + " fall outside its " + what +
         " range [" + number_text(low) + ", " + number_text(high) + ") (underflow " +
         number_text(outside[0]) + ", overflow " + number_text(outside[1]) + ")";
}

// A two-dimensional efficiency's cells: each variable's under- and overflows
// are summed over the other's slots.
std::string range_warning_2d(const EfficiencyHistogram& histogram) {
  const EfficiencyDefinition& d = histogram.definition();
  const std::uint64_t entries = histogram.entries();
  std::string text;
  const std::string x = outside_text("x", d.low, d.high, histogram.outside_x(), entries);
  if (!x.empty()) text = x + "; check the range and the unit of " + d.x_branch + kUnitAdvice;
  const std::string y = outside_text("y", d.y_low, d.y_high, histogram.outside_y(), entries);
  // Either variable may be at fault alone, so the joining "; and " appears only when x has already
  // given a text. The advice on MeV and keV goes with x alone.
  if (!y.empty())
    text += (text.empty() ? "" : "; and ") + y + "; check the range and the unit of " + d.y_branch;
  if (text.empty()) return "";
  return d.source + ":" + std::to_string(d.line) + ": efficiency '" + d.name + "': " + text;
}

}  // namespace

std::string range_warning(const EfficiencyHistogram& histogram) {
  if (histogram.definition().two_d) return range_warning_2d(histogram);
  const std::uint64_t entries = histogram.entries();
  const std::uint64_t outside = histogram.underflow() + histogram.overflow();
  // With one bin or more than one, a range that catches at least half of the entries can still be
  // too coarse for them, which is what the other check looks for.
  if (outside <= entries / 2) return one_bin_warning(histogram);  // not more than half outside
  const EfficiencyDefinition& d = histogram.definition();
  std::string text = d.source + ":" + std::to_string(d.line) + ": efficiency '" + d.name +
                     "': " + number_text(outside) + " of " + entries_text(entries) +
                     " fall outside its range [" + number_text(d.low) + ", " + number_text(d.high) +
                     ") (underflow " + number_text(histogram.underflow()) + ", overflow " +
                     number_text(histogram.overflow()) + "); " + d.x_branch;
  // At least one entry lies outside at this point, so extremes that are out of order cannot come
  // from an empty histogram: they mean that no entry gave a number to compare.
  if (histogram.smallest() <= histogram.largest()) {
    text += " ranges from " + number_text(histogram.smallest()) + " to " +
            number_text(histogram.largest());
  } else {
    text += " is NaN in every entry";
  }
  return text + ": check the range and the unit of " + d.x_branch + kUnitAdvice;
}

// record() comes here when the value differs from the one before it, and has already added the
// entry to entries_, which must not be counted again. The search is linear, over at most
// kValuesKept values.
void UnlistedFlanges::record_slowly(double value) {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (values_[i].first == value) {
      ++values_[i].second;
      last_ = i;
      return;
    }
  }
  // Entries of values beyond those kept still count in entries_.
  if (values_.size() == kValuesKept) return;
  // The size before the append is the new pair's index, so the next record() of the same value
  // finds it without a search.
  last_ = values_.size();
  values_.emplace_back(value, 1);
}

std::string UnlistedFlanges::values_text() const {
  // Sorts a copy, because last_ is an index into values_ and would point at another value after a
  // reordering.
  auto values = values_;
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
    // Equal counts go by the smaller value, so the text does not depend on the order in which the
    // values were recorded.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string text;
  const std::size_t named = std::min(values.size(), kValuesNamed);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += ", ";
    text += number_text(values[i].first) + " (" +
            (i == 0 ? entries_text(values[i].second) : number_text(values[i].second)) + ")";
  }
  // The rest covers both values kept but not named and values never kept. With 1200 entries of 0,
  // 3 of 19, 2 of 20 and 1 of 21, the rest is 1206 - 1205 = 1, and the text ends in "and 1 entry
  // of other values". It cannot drop below zero: an entry adds one to entries_ and at most one to
  // a kept value.
  const std::uint64_t rest = entries_ - [&] {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < named; ++i) sum += values[i].second;
    return sum;
  }();
  if (rest > 0) text += " and " + entries_text(rest) + " of other values";
  return text;
}

std::string UnlistedFlanges::warning(const std::string& detector_file,
                                     const std::string& flange) const {
  if (entries_ == 0) return "";
  // A branch is named as such; an expression is quoted as --flange gave it.
  const std::string what = is_branch_name(flange) ? "a " + flange + " value"
                                                  : "a flange value (--flange \"" + flange + "\")";
  return detector_file + ": " + number_text(entries_) + " passed " +
         (entries_ == 1 ? "entry has " : "entries have ") + what +
         " not in this list: " + values_text() +
         "; they count in the whole array's results but in no flange's (flanges are "
         "numbered 1 to 18: does the input number them otherwise?)";
}

// Nothing in the object tells which kind of value it gathered, so flanges and crystals need an
// instance each.
std::string UnlistedFlanges::crystal_warning(const std::string& crystal) const {
  if (entries_ == 0) return "";
  return "--crystal \"" + crystal + "\": " + number_text(entries_) + " passed " +
         (entries_ == 1 ? "entry on a listed flange has" : "entries on listed flanges have") +
         " a crystal value that is no crystal 0 to 3: " + values_text() +
         "; they count in the whole array's results but in no flange's nor crystal's (does the "
         "input number crystals otherwise?)";
}

}  // namespace qel
