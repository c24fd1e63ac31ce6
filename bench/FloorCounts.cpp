/*
 * Turns the definition files into a plan, lays out flat counters for it, and formats the merged
 * counts as CSV. make_plan fixes the branch order that the values given to fill must follow.
 * Counts keeps only a pointer to its plan, so the plan must outlive it unchanged. Counters and
 * exact sums share one layout, so one offset serves both, and add needs two objects built from the
 * same plan.
 */
#include "FloorCounts.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "EfficiencyDefinitions.h"
#include "ResultsCsv.h"

namespace floor_counts {

namespace {

// A branch named by several definitions is stored once, and all of them get its first index.
std::size_t branch_index(Plan& plan, const std::string& branch) {
  const auto found = std::find(plan.branches.begin(), plan.branches.end(), branch);
  if (found != plan.branches.end()) return static_cast<std::size_t>(found - plan.branches.begin());
  plan.branches.push_back(branch);
  return plan.branches.size() - 1;
}

}  // namespace

Plan make_plan(const std::string& detector_path, const std::string& efficiency_path,
               bool input_has_flange) {
  Plan plan;
  if (!detector_path.empty() && input_has_flange)
    for (const auto& [flange, distance] : qel::read_detector_configuration(detector_path))
      plan.flanges.push_back(flange);
  for (const auto& definition : qel::read_efficiency_definitions(efficiency_path)) {
    plan.x_branch.push_back(branch_index(plan, definition.x_branch));
    plan.passed_branch.push_back(branch_index(plan, definition.passed_branch));
    plan.histograms.emplace_back(definition, plan.flanges);
  }
  // With flanges {3, 7}, entry 3 becomes 0, entry 7 becomes 1 and the others stay -1.
  plan.flange_index.fill(-1);
  for (std::size_t i = 0; i < plan.flanges.size(); ++i)
    plan.flange_index[static_cast<std::size_t>(plan.flanges[i])] = static_cast<int>(i);
  if (!plan.flanges.empty()) plan.flange_branch = static_cast<int>(branch_index(plan, "Flange"));
  return plan;
}

Counts::Counts(const Plan& plan) : plan_(&plan) {
  std::size_t size = 0;
  for (const auto& histogram : plan.histograms) {
    const std::size_t slots = static_cast<std::size_t>(histogram.definition().bins) + 2;
    slots_.push_back(slots);
    offset_.push_back(size);
    // With 10 bins and 2 flanges, a histogram takes (2 + 2) * 12 = 48 places, so the next starts
    // 48 further on.
    size += (2 + plan.flanges.size()) * slots;
  }
  counters_.assign(size, 0);
  x_sums_.resize(size);
}

void Counts::add(const Counts& other) {
  for (std::size_t i = 0; i < counters_.size(); ++i) counters_[i] += other.counters_[i];
  for (std::size_t i = 0; i < x_sums_.size(); ++i) x_sums_[i] += other.x_sums_[i];
}

std::vector<qel::ResultRow> Counts::results() const {
  std::vector<qel::ResultRow> rows;
  for (std::size_t h = 0; h < plan_->histograms.size(); ++h) {
    const std::size_t slots = slots_[h];
    const std::uint64_t* block = counters_.data() + offset_[h];
    const qel::ExactSum* sums = x_sums_.data() + offset_[h];
    // The whole array, then each listed flange over the same totals.
    for (std::size_t b = 0; b <= plan_->flanges.size(); ++b) {
      const std::string flange = b == 0 ? "all" : std::to_string(plan_->flanges[b - 1]);
      // b = 0 picks the whole-array passed counts; b = 2 picks block + 3 * slots, where fill
      // counts flange position 1.
      qel::append_result_rows(rows, plan_->histograms[h], flange, block, block + (b + 1) * slots,
                              "", {nullptr, nullptr, nullptr, nullptr},
                              {sums, sums + (b + 1) * slots});
    }
  }
  return rows;
}

void write_results(const Counts& counts, const std::string& path) {
  const std::string text = qel::format_results_csv(counts.results());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked after close, which flushes the buffer, so a failed open, write or flush all end here.
  if (!out) throw std::runtime_error("cannot write '" + path + "'");
}

}  // namespace floor_counts
