/*
 * Derives each row's efficiency, errors and mean x from its counts or exact sums, and writes the
 * rows as CSV or as lines of a slice record. The derivations and the CSV's sums go through
 * row_sums or row_sum_texts, which give weighted and unweighted rows the same four quantities.
 * format_results_csv derives nothing itself, so set_efficiency must have run on the rows before.
 * The record lines carry the exact sums instead of the rounded numbers of the CSV.
 */
#include "ResultsCsv.h"

#include <algorithm>
#include <cmath>

#include "BinomialInterval.h"
#include "ClopperPearson.h"

namespace qel {

namespace {

// The exact sum over `count`, within about half a unit in the last place: the
// quotient of the rounded sum, corrected by the exact remainder, so that the
// mean of entries all at one x is that x.
double mean_of(const ExactSum& sum, double count) {
  const double mean = sum.value() / count;
  // An infinite quotient cannot be corrected: the fma below would subtract infinity from infinity
  // and give NaN.
  if (!std::isfinite(mean)) return mean;
  const double product = mean * count;
  // Three entries at 0.1 show the need: their rounded sum over 3 is 0.10000000000000002, one unit
  // too high. The remainder is then minus three such units, and a third of it brings the mean back
  // to 0.1.
  ExactSum remainder = sum;
  remainder.add(-product);
  remainder.add(-std::fma(mean, count, -product));  // mean * count exactly, with product
  return mean + remainder.value() / count;
}

}  // namespace

void set_x_means(ResultRow& row) {
  if (!row.x_sums) return;
  const RowSums sums = row_sums(row);
  const auto mean = [&row](const ExactSum& sum, double count) -> std::optional<double> {
    // Written as a negation so that a NaN sum of weights gives no mean either, like a zero or
    // negative one. The two means are independent: a bin with 5 entries and none passed has x_mean
    // but no x_mean_passed.
    if (!(count > 0)) return std::nullopt;
    return std::clamp(mean_of(sum, count), row.bin_low, row.bin_high);
  };
  row.x_mean = mean(row.x_sums->total, sums.total);
  row.x_mean_passed = mean(row.x_sums->passed, sums.passed);
}

void set_efficiency(ResultRow& row) {
  set_x_means(row);
  // Cleared before the early returns below, so that a row computed again does not keep an earlier
  // efficiency when it has no entries.
  row.efficiency.reset();
  row.error_low = 0;
  row.error_high = 0;
  if (row.weights) {
    const RowSums sums = row_sums(row);
    if (!(sums.total > 0)) return;
    if (row.interval.method == IntervalMethod::clopper_pearson) {
      const EfficiencyInterval e = weighted_efficiency_interval(
          sums.passed, sums.total, sums.total_sumw2, row.interval.level);
      row.efficiency = e.efficiency;
      row.error_low = e.error_low;
      row.error_high = e.error_high;
      return;
    }
    // The other methods over the same effective entries as Clopper-Pearson's.
    const double scale = sums.total / sums.total_sumw2;
    // The effective number of entries, the squared sum of weights over the sum of squares. Weights
    // 1 and 3 give total 4 and sumw2 10, so scale is 0.4 and entries 1.6; if only the weight 3
    // passed, 1.2 of them passed. Equal weights give back the plain count.
    const double entries = sums.total * scale;
    const Interval interval =
        effective_interval(row.interval, std::min(sums.passed * scale, entries), entries);
    row.efficiency = sums.passed / sums.total;
    row.error_low = *row.efficiency - interval.lower;
    row.error_high = interval.upper - *row.efficiency;
    return;
  }
  if (row.total == 0) return;
  const EfficiencyInterval e = efficiency_interval(row.interval, row.passed, row.total);
  row.efficiency = e.efficiency;
  row.error_low = e.error_low;
  row.error_high = e.error_high;
}

RowSums row_sums(const ResultRow& row) {
  if (!row.weights) {
    const auto total = static_cast<double>(row.total), passed = static_cast<double>(row.passed);
    return {total, passed, total, passed};
  }
  const WeightSums& w = *row.weights;
  return {w.total.value(), w.passed.value(), w.total_sumw2.value(), w.passed_sumw2.value()};
}

std::array<std::string, 4> row_sum_texts(const ResultRow& row) {
  // Taken from the integers and not from row_sums, whose doubles are exact only up to 2^53.
  if (!row.weights) {
    const std::string total = number_text(row.total), passed = number_text(row.passed);
    return {total, passed, total, passed};
  }
  const RowSums s = row_sums(row);
  return {number_text(s.total), number_text(s.passed), number_text(s.total_sumw2),
          number_text(s.passed_sumw2)};
}

std::string weight_sums_lines(const std::vector<ResultRow>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Skipped rows still advance i, so a record's row number stays the row's index among all rows.
    if (!rows[i].weights) continue;
    const WeightSums& w = *rows[i].weights;
    out += "sums " + std::to_string(i) + " " + w.total.text() + " " + w.passed.text() + " " +
           w.total_sumw2.text() + " " + w.passed_sumw2.text() + "\n";
  }
  return out;
}

std::string x_sums_lines(const std::vector<ResultRow>& rows) {
  std::string out = "means exact\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& row = rows[i];
    if (!row.x_sums) {
      // One bin without sums discards the whole record, lines already gathered included: a reader
      // would take its missing line for zero sums. An underflow or overflow row without sums is
      // merely skipped.
      if (row.binned()) return "";
      continue;
    }
    if (row.x_sums->total.is_zero() && row.x_sums->passed.is_zero()) continue;
    out += "xsums " + std::to_string(i) + " " + row.x_sums->total.text() + " " +
           row.x_sums->passed.text() + "\n";
  }
  return out;
}

bool needs_interval_column(const std::vector<ResultRow>& rows) {
  for (const auto& row : rows)
    if (!is_default(row.interval)) return true;
  return false;
}

bool has_two_d_rows(const std::vector<ResultRow>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.two_d; });
}

std::string format_results_csv(const std::vector<ResultRow>& rows, bool crystal_column) {
  // The optional columns are decided over all rows before the first is written, so every line has
  // the same number of fields. The header's order here must match the order in which the loop
  // below appends them.
  const bool weighted =
      std::any_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.weights; });
  const bool intervals = needs_interval_column(rows);
  const bool two_d = has_two_d_rows(rows);
  std::string out = kResultsHeader;
  if (weighted) out += kWeightedColumns;
  if (crystal_column) out += std::string(",") + kCrystalColumn;
  if (intervals) out += std::string(",") + kIntervalColumn;
  if (two_d) out += kYColumns;
  out += kMeanColumns;
  out += '\n';
  for (const auto& row : rows) {
    const std::array<std::string, 4> sums =
        weighted ? row_sum_texts(row) : std::array<std::string, 4>{};
    out += row.name;
    out += ',';
    out += row.flange;
    out += ',';
    append_number_text(out, row.bin_low);
    out += ',';
    append_number_text(out, row.bin_high);
    out += ',';
    if (weighted) {
      out += sums[0] + ',' + sums[1] + ',';
    } else {
      append_number_text(out, row.total);
      out += ',';
      append_number_text(out, row.passed);
      out += ',';
    }
    if (row.efficiency) {
      append_number_text(out, *row.efficiency);
      out += ',';
      append_number_text(out, row.error_low);
      out += ',';
      append_number_text(out, row.error_high);
    } else {
      // Two commas keep the places of three empty fields.
      out += ",,";
    }
    if (weighted) out += ',' + sums[2] + ',' + sums[3];
    if (crystal_column) {
      out += ',';
      out += row.crystal;
    }
    if (intervals) {
      out += ',';
      out += describe(row.interval);
    }
    if (two_d) {
      out += ',';
      if (row.two_d) {
        append_number_text(out, row.y_low);
        out += ',';
        append_number_text(out, row.y_high);
      } else {
        // Together with the comma before the test, this leaves y_low and y_high empty.
        out += ',';
      }
    }
    for (const auto& mean : {row.x_mean, row.x_mean_passed}) {
      out += ',';
      if (mean) append_number_text(out, *mean);
    }
    out += '\n';
  }
  return out;
}

}  // namespace qel
