#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EfficiencyHistogram.h"

namespace qel {

// Warnings about results that are right but probably not what was meant. Each
// is one line without the program's prefix, or empty when there is nothing to
// say.

// When more than half of the efficiency's entries fall in its underflow or
// overflow: both counts, the x branch's smallest and largest value, and the
// unit to check (energies in MeV against a range in keV, or the reverse). Also
// when every entry falls in one bin of several though x varies.
std::string range_warning(const EfficiencyHistogram& histogram);

// The Flange values of passed entries that the detector list does not list:
// such entries count in the whole array's passed counts but in no flange
// block's. Counting is cheap: it happens for those entries only, and the
// values are few (a detector numbering from 0, a flange left out of the list).
class UnlistedFlanges {
 public:
  void record(double value) {
    ++entries_;
    if (last_ < values_.size() && values_[last_].first == value) {
      ++values_[last_].second;
      return;
    }
    record_slowly(value);
  }
  std::uint64_t entries() const { return entries_; }
  // Names the detector file, the entries and the most frequent values;
  // `flange` says what gives the flange ("Flange", the branch read by default).
  std::string warning(const std::string& detector_file, const std::string& flange = "Flange") const;
  // The same of crystal values that are no crystal 0 to 3 on listed flanges,
  // read from `crystal` (the --crystal setting).
  std::string crystal_warning(const std::string& crystal) const;

 private:
  void record_slowly(double value);
  // "0 (1200 entries), 19 (3)": the most frequent values, then the rest.
  std::string values_text() const;

  std::uint64_t entries_ = 0;
  std::vector<std::pair<double, std::uint64_t>> values_;  // each value kept, with its entries
  std::size_t last_ = 0;                                  // the value recorded last
};

}  // namespace qel
