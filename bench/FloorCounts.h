#pragma once

// What the floor programs share: the efficiency definitions and the listed
// flanges as qelefficiency reads them, counters that each thread fills on its
// own and that are added together at the end, and the results CSV written from
// them with the framework's own formatting, so that the bytes can be compared.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DetectorConfiguration.h"
#include "EfficiencyHistogram.h"
#include "ExactSum.h"

namespace floor_counts {

// What a run counts: the histograms (for their bins and edges only), the
// flanges with per-flange results, and the distinct branches to read. An
// entry's values come as one double per branch, in the order of `branches`.
struct Plan {
  std::vector<qel::EfficiencyHistogram> histograms;
  std::vector<int> flanges;
  std::vector<std::string> branches;
  // Per histogram, the indices into `branches` of its x and passed branches.
  std::vector<std::size_t> x_branch;
  std::vector<std::size_t> passed_branch;
  // The index of Flange in `branches`, or -1 without per-flange results.
  int flange_branch = -1;
  // The position of a flange number in `flanges`; -1 for an unlisted one and 0.
  std::array<int, qel::kLastFlange + 1> flange_index{};
};

// Reads the detector list (empty path: none) and the efficiency definitions.
// Per-flange results need the input's Flange branch, as in qelefficiency:
// without it (`input_has_flange` false) they are whole-array only.
Plan make_plan(const std::string& detector_path, const std::string& efficiency_path,
               bool input_has_flange);

// One thread's counters over every histogram.
class Counts {
 public:
  explicit Counts(const Plan& plan);

  // Counts one entry; `values[i]` is the value of plan.branches[i].
  void fill(const double* values) {
    int flange = -1;
    if (plan_->flange_branch >= 0) {
      const double f = values[plan_->flange_branch];
      // Outside 1 to 18 no flange, so that no value wraps onto a listed one.
      flange = f >= qel::kFirstFlange && f <= qel::kLastFlange
                   ? plan_->flange_index[static_cast<std::size_t>(f)]
                   : -1;
    }
    for (std::size_t h = 0; h < plan_->histograms.size(); ++h) {
      const double x = values[plan_->x_branch[h]];
      const std::size_t slot = plan_->histograms[h].slot_of(x);
      const std::size_t slots = slots_[h];
      // The bins' exact sums of x, for their means, as qelefficiency keeps them.
      const bool binned = slot - 1 < slots - 2;
      std::uint64_t* block = counters_.data() + offset_[h];
      qel::ExactSum* sums = x_sums_.data() + offset_[h];
      ++block[slot];  // totals
      if (binned) sums[slot].add(x);
      if (values[plan_->passed_branch[h]] == 0) continue;
      ++block[slots + slot];  // passed, whole array
      if (binned) sums[slots + slot].add(x);
      if (flange < 0) continue;
      const std::size_t at = (2 + static_cast<std::size_t>(flange)) * slots + slot;
      ++block[at];
      if (binned) sums[at].add(x);
    }
  }

  // Adds another thread's counters.
  void add(const Counts& other);

  // The rows of the results, in qelefficiency's order, with efficiencies.
  std::vector<qel::ResultRow> results() const;

 private:
  const Plan* plan_;
  std::vector<std::size_t> slots_;   // per histogram: bins + 2
  std::vector<std::size_t> offset_;  // per histogram: its block in counters_
  // Per histogram: totals, passed, then passed per listed flange, each `slots` long.
  std::vector<std::uint64_t> counters_;
  std::vector<qel::ExactSum> x_sums_;  // the sums of x, laid out as counters_
};

// Writes the results CSV of `counts` to `path`.
void write_results(const Counts& counts, const std::string& path);

}  // namespace floor_counts
