#pragma once

// The CSV results files qelmerge refuses, with the message of each: one table
// for the program's test and for the test of the merge functions under it.
#include <optional>
#include <string>
#include <vector>

namespace merge_tests {

struct RefusalCase {
  const char* what;
  std::optional<std::string> part;  // part.csv's contents; none: not written
  std::vector<std::string> files;   // merged after good.csv
  std::string message;              // the error, after "qelmerge: " in the program's
};

// The cases against `good`, qelefficiency's results of counted_tree() over
// "Efficiency Eff Energy 3 0 30 FullEnergy" with flanges 3 and 7 (lines 2-6:
// the whole array from underflow to overflow; 7-11 flange 3; 12-16 flange 7).
// They expect beside good.csv a file wide.csv of the same run over [0, 60)
// and a folder folder.csv.
std::vector<RefusalCase> csv_refusal_cases(const std::string& good);

}  // namespace merge_tests
