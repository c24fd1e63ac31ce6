#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ExactSum.h"
#include "IntervalMethod.h"

namespace qel {

// The exact sums of a weighted efficiency's bin: of the weights of its entries
// and of those that passed, and of their squares (each square rounded to a
// double, as a weighted histogram fill adds it).
struct WeightSums {
  ExactSum total, passed, total_sumw2, passed_sumw2;
};

// The exact sums of x over a bin's entries and over its passed entries (of
// w * x, each product rounded to a double, for a weighted bin): its mean x,
// the abscissa of a line source's efficiency, comes from them, and parts add
// them exactly.
struct XSums {
  ExactSum total, passed;
};

// One row of the results: one bin of one efficiency, for the whole array
// (flange "all"), one flange, or one crystal of a flange. The underflow bin has bin_low -inf and
// the overflow bin bin_high inf.
struct ResultRow {
  std::string name;
  std::string flange;
  double bin_low = 0, bin_high = 0;
  std::uint64_t total = 0, passed = 0;
  // passed / total and its distances down and up to the interval's bounds;
  // none for a bin without entries.
  std::optional<double> efficiency;
  double error_low = 0, error_high = 0;
  std::string crystal = "";  // "0" to "3" in a crystal's block; empty elsewhere
  // A cell of a two-dimensional efficiency: bin_low and bin_high are x's edges,
  // these y's (-inf and inf outside its range).
  bool two_d = false;
  double y_low = 0, y_high = 0;
  // A weighted efficiency's bin: its sums, for which total and passed stand
  // (left 0 then).
  std::optional<WeightSums> weights{};
  // The interval the errors are of: its efficiency's (the default, 68.27 %
  // Clopper-Pearson, unless the run or the definition chose another).
  IntervalChoice interval = {};
  // The mean x of the bin's entries and of its passed entries (weighted by w
  // for a weighted bin); none for a bin without them, for the underflow and
  // overflow, and where no exact sums are known (x_sums).
  std::optional<double> x_mean{}, x_mean_passed{};
  // The sums the means come from; none outside the bins and where a part
  // carried none (a results file without a slice record).
  std::optional<XSums> x_sums{};

  // A bin of x (and of y, for a cell), rather than an underflow or overflow of
  // either: the rows that keep sums of x and means.
  bool binned() const {
    return std::isfinite(bin_low) && std::isfinite(bin_high) &&
           (!two_d || (std::isfinite(y_low) && std::isfinite(y_high)));
  }
};

// Sets the row's efficiency and its interval (row.interval) from its total and
// passed counts (passed <= total); none when the total is 0. A weighted bin's
// come from its sums of weights: the efficiency is their ratio, the interval
// over the effective numbers of entries (see weighted_efficiency_interval for
// Clopper-Pearson's). The one place that derives them, so that results merged
// from several files match a single run's.
// A row with x_sums gets its means from them too; one without keeps those it has.
void set_efficiency(ResultRow& row);

// Sets the row's means from its x_sums (see ResultRow::x_mean): a sum over the
// entries' count or sum of weights, kept inside the bin, as rounding could put
// it a bit past an edge.
void set_x_means(ResultRow& row);

// A number as the results are written: the shortest text that reads back to
// the same value (a double) or its decimal digits (a count), appended to `out`.
template <typename T>
void append_number_text(std::string& out, T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}
template <typename T>
std::string number_text(T value) {
  std::string text;
  append_number_text(text, value);
  return text;
}

constexpr const char* kResultsHeader =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high";
// Appended to the header, as the last column, when the run has crystal blocks.
constexpr const char* kCrystalColumn = "crystal";
// The two columns that come after error_high (before crystal) when an
// efficiency of the results is weighted.
constexpr const char* kWeightedColumns = ",total_sumw2,passed_sumw2";

// The four sums a row writes: total, passed, total_sumw2, passed_sumw2. An
// unweighted row's sums of squares are its counts.
struct RowSums {
  double total, passed, total_sumw2, passed_sumw2;
};
RowSums row_sums(const ResultRow& row);
// The written texts of the same (counts as integers).
std::array<std::string, 4> row_sum_texts(const ResultRow& row);

// The exact sums of the weighted rows, for a slice record: one line
// "sums ROW TOTAL PASSED TOTAL_SUMW2 PASSED_SUMW2" per weighted row (ROW from 0,
// the row's place in the results; the sums as ExactSum::text writes them);
// empty when no row is weighted.
std::string weight_sums_lines(const std::vector<ResultRow>& rows);

// The two columns added before the mean columns when some row is a cell of a
// two-dimensional efficiency: y's edges, empty on the other rows.
constexpr const char* kYColumns = ",y_low,y_high";
bool has_two_d_rows(const std::vector<ResultRow>& rows);

// The columns that end every row: the mean x of the bin's entries and of its
// passed entries, empty where there are none.
constexpr const char* kMeanColumns = ",x_mean,x_mean_passed";

// The exact sums of x of the rows, for a slice record: the line "means exact"
// (telling that the record carries them), then one line
// "xsums ROW TOTAL PASSED" per row whose sums are not both zero (rows without a
// line have zero sums); empty when some bin's row has no sums.
std::string x_sums_lines(const std::vector<ResultRow>& rows);

// The column added after error_high when some row's interval is not the
// default one: each row's interval as describe() writes it.
constexpr const char* kIntervalColumn = "interval";

// Whether the results need the interval column: some row has another interval
// than the default one.
bool needs_interval_column(const std::vector<ResultRow>& rows);

// The results as CSV: the header, then one line per row. Numbers are written in
// the shortest form that reads back to the same double; error_low and
// error_high are the distances from the efficiency down to the lower bound and
// up to the upper bound. A bin without entries (or whose weights sum to 0)
// leaves those three fields empty. When a row is weighted, every line gets
// total_sumw2 and passed_sumw2 after error_high. With `crystal_column`, each
// line ends with its row's crystal (empty outside a crystal's block), so that
// columns read by position stay where they were. When needs_interval_column(),
// one more column, `interval`, after all the others, names each row's interval
// ("jeffreys 0.9"); otherwise there is none. When has_two_d_rows(), y_low and
// y_high come next. Every line ends with x_mean and x_mean_passed
// (kMeanColumns), after all of them.
std::string format_results_csv(const std::vector<ResultRow>& rows, bool crystal_column = false);

}  // namespace qel
