#pragma once

#include <istream>
#include <string>
#include <vector>

namespace qel {

// One line "Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>":
// the efficiency of <name> against the numeric branch <x-branch>, in `bins` equal
// bins over [low, high); an entry passes when <passed-branch> is not zero.
// `source` and `line` say where it was defined, so that a problem with its
// branches in the input can point back at the line that asked for them.
struct EfficiencyDefinition {
  std::string name;
  std::string x_branch;
  int bins = 0;
  double low = 0;
  double high = 0;
  std::string passed_branch;
  std::string source;
  int line = 0;
};

// Largest bin count accepted: the counters of every bin are kept in memory.
constexpr int kMaxBins = 1000000;

// The definitions of an efficiency file, in file order. A file that defines
// nothing is an error: there would be nothing to compute.
std::vector<EfficiencyDefinition> read_efficiency_definitions(const std::string& path);
// The same over text already open; `name` stands for the file in messages.
std::vector<EfficiencyDefinition> parse_efficiency_definitions(std::istream& in,
                                                               const std::string& name);

}  // namespace qel
