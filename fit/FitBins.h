#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ResultsMerge.h"

namespace fit {

// One bin of an efficiency fitted: passed out of total at x (the mean x of
// the bin's entries when the results hold it, else the bin's centre).
// Counts are doubles so that effective counts of weighted results fit too.
struct FitBin {
  double low = 0, high = 0, x = 0;
  double total = 0, passed = 0;
  double error_low = 0, error_high = 0;  // the results' interval, for plots
};

// Which bins of a results file are fitted: one efficiency, one block (the
// whole array "all", a flange, or one crystal of a flange), the bins with finite edges inside [low,
// high] when a range is given.
struct BinChoice {
  std::string efficiency;
  std::string flange = "all";
  std::string crystal;  // "0" to "3": that crystal's block of the flange; empty: the flange's
  std::optional<std::pair<double, double>> range;
};

// "all", "3", "3 crystal 0": a block as messages name it.
std::string block_name(const std::string& flange, const std::string& crystal);

// The bins of `table` that `choice` names, those with entries only. Throws
// exogam::Error naming the file: an efficiency or block the file does not
// hold (with the nearest names it holds), or a range that holds no bin.
std::vector<FitBin> choose_bins(const qel::ResultsTable& table, const BinChoice& choice);

// Places the entries of each bin that holds one of `xs` (in [low, high)) at
// that x instead of its mean x or centre: the lines of a source, whose entries all
// sit at the line's energy. Returns the values that lie in no bin. Throws
// exogam::Error when two values fall in one bin.
std::vector<double> place_bins_at(std::vector<FitBin>& bins, const std::vector<double>& xs);

}  // namespace fit
