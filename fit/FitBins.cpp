#include "FitBins.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "NearestNames.h"
#include "ProgramError.h"
#include "ResultsCsv.h"

namespace fit {
namespace {

void add_once(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::string block_name(const std::string& flange, const std::string& crystal) {
  return crystal.empty() ? flange : flange + " crystal " + crystal;
}

std::vector<FitBin> choose_bins(const qel::ResultsTable& table, const BinChoice& choice) {
  std::vector<std::string> efficiencies, blocks;
  for (const auto& row : table.rows) {
    add_once(efficiencies, row.name);
    if (row.name == choice.efficiency) add_once(blocks, block_name(row.flange, row.crystal));
  }
  if (blocks.empty())
    throw exogam::Error(
        table.file + ": holds no efficiency '" + choice.efficiency + "'; " +
        qel::nearest_names_hint("it", "efficiency", choice.efficiency, efficiencies));
  const std::string block = block_name(choice.flange, choice.crystal);
  if (std::find(blocks.begin(), blocks.end(), block) == blocks.end())
    throw exogam::Error(table.file + ": efficiency '" + choice.efficiency + "' has no block '" +
                        block + "'; " + qel::nearest_names_hint("it", "block", block, blocks));

  std::vector<FitBin> bins;
  bool any_in_range = false;
  std::set<std::pair<double, double>> edges;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const auto& row = table.rows[i];
    if (row.name != choice.efficiency || row.flange != choice.flange ||
        row.crystal != choice.crystal)
      continue;
    if (row.two_d)
      throw exogam::Error(table.file + ": efficiency '" + choice.efficiency +
                          "' is an efficiency of two variables (Efficiency2D): qelfit fits "
                          "efficiencies of one variable");
    // A bin met twice would have its entries counted twice: the file holds
    // more than one block of that name (blocks this program cannot tell apart).
    if (!edges.insert({row.bin_low, row.bin_high}).second)
      throw exogam::Error(table.file + ":" + std::to_string(i + 2) + ": efficiency '" +
                          choice.efficiency + "', block '" + block + "' holds bin [" +
                          qel::number_text(row.bin_low) + ", " + qel::number_text(row.bin_high) +
                          ") a second time; qelfit fits one block of bins, each bin once");
    if (!std::isfinite(row.bin_low) || !std::isfinite(row.bin_high)) continue;
    if (choice.range && (row.bin_low < choice.range->first || row.bin_high > choice.range->second))
      continue;
    any_in_range = true;
    // A weighted bin is fitted as its effective entries, total^2 / total_sumw2,
    // with the passed sum scaled alike: unit (or constant) weights give the
    // counts themselves. A CSV part read alone holds the sums as written.
    double total = static_cast<double>(row.total), passed = static_cast<double>(row.passed);
    double total_sumw2 = total;
    if (row.weights) {
      const qel::RowSums sums = qel::row_sums(row);
      total = sums.total, passed = sums.passed, total_sumw2 = sums.total_sumw2;
    } else if (table.weighted && i < table.written.size() && !table.written[i][0].empty()) {
      const auto& written = table.written[i];
      total = std::stod(written[0]), passed = std::stod(written[1]);
      total_sumw2 = std::stod(written[2]);
    }
    if (!(total > 0) || !(total_sumw2 > 0)) continue;
    const double scale = total / total_sumw2;
    FitBin bin;
    bin.low = row.bin_low;
    bin.high = row.bin_high;
    // At the mean x of the bin's entries where the results hold it: the bin's
    // efficiency is that of its entries, which for a line source all sit at
    // the line, and for a spread of x eps at the mean is off by the curvature
    // alone, where at the centre it is off by the slope times the mean's
    // distance from it.
    bin.x = row.x_mean ? *row.x_mean : (row.bin_low + row.bin_high) / 2;
    bin.total = total * scale;
    bin.passed = std::min(passed * scale, bin.total);
    bin.error_low = row.error_low;
    bin.error_high = row.error_high;
    bins.push_back(bin);
  }
  if (choice.range && !any_in_range)
    throw exogam::Error(table.file + ": efficiency '" + choice.efficiency + "', block '" + block +
                        "' has no bin inside --range [" + qel::number_text(choice.range->first) +
                        ", " + qel::number_text(choice.range->second) + "]; widen the range");
  return bins;
}

std::vector<double> place_bins_at(std::vector<FitBin>& bins, const std::vector<double>& xs) {
  std::vector<double> unused;
  std::vector<const double*> placed(bins.size(), nullptr);
  for (const double& x : xs) {
    bool used = false;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      if (!(x >= bins[i].low && x < bins[i].high)) continue;
      if (placed[i] && *placed[i] != x)
        throw exogam::Error("--bin-x " + qel::number_text(*placed[i]) + " and " +
                            qel::number_text(x) + " both lie in bin [" +
                            qel::number_text(bins[i].low) + ", " + qel::number_text(bins[i].high) +
                            "): its entries cannot be placed at one x; use finer bins");
      placed[i] = &x;
      bins[i].x = x;
      used = true;
    }
    if (!used) unused.push_back(x);
  }
  return unused;
}

}  // namespace fit
