#include "EfficiencyDefinitions.h"

#include <cmath>
#include <map>

#include "Errors.h"
#include "TextFields.h"

namespace qel {

namespace {

#define QEL_EFFICIENCY_LINE "'Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>'"
constexpr const char* kLineForm = "expected " QEL_EFFICIENCY_LINE;

// The entries of the meaningful lines of `path`.
std::vector<EfficiencyDefinition> from_lines(const std::vector<TextLine>& lines,
                                             const std::string& path) {
  std::vector<EfficiencyDefinition> definitions;
  std::map<std::string, int> line_of_name;
  for (const auto& line : lines) {
    const std::string where = path + ":" + std::to_string(line.number) + ": ";
    const auto& w = line.words;
    if (w[0] != "Efficiency") throw Error(where + "unknown word '" + w[0] + "', " + kLineForm);
    if (w.size() != 7)
      throw Error(where + kLineForm + ", found " + std::to_string(w.size()) + " words");

    EfficiencyDefinition d;
    d.name = w[1];
    // The name is a CSV field of the results; keep it free of quoting.
    if (d.name.find_first_of(",\"") != std::string::npos)
      throw Error(where + "name '" + d.name + "' must not contain ',' or '\"'");
    d.x_branch = w[2];
    d.passed_branch = w[6];
    d.source = path;
    d.line = line.number;

    const auto bins = parse_int(w[3]);
    if (!bins) throw Error(where + "bins '" + w[3] + "' is not an integer");
    if (*bins < 1 || *bins > kMaxBins)
      throw Error(where + "bins " + w[3] + " is outside 1 to " + std::to_string(kMaxBins));
    d.bins = *bins;
    const auto low = parse_double(w[4]);
    if (!low || !std::isfinite(*low)) throw Error(where + "low '" + w[4] + "' is not a number");
    const auto high = parse_double(w[5]);
    if (!high || !std::isfinite(*high)) throw Error(where + "high '" + w[5] + "' is not a number");
    if (!(*low < *high) || !std::isfinite(*high - *low))
      throw Error(where + "low " + w[4] + " is not below high " + w[5]);
    d.low = *low;
    d.high = *high;

    const auto [previous, fresh] = line_of_name.emplace(d.name, line.number);
    if (!fresh)
      throw Error(where + "efficiency '" + d.name + "' is defined twice (first on line " +
                  std::to_string(previous->second) + ")");
    definitions.push_back(std::move(d));
  }
  if (definitions.empty())
    throw Error(path + ": defines no efficiency; add a line " + QEL_EFFICIENCY_LINE);
  return definitions;
}

}  // namespace

std::vector<EfficiencyDefinition> read_efficiency_definitions(const std::string& path) {
  return from_lines(read_text_lines(path, "efficiency file"), path);
}

std::vector<EfficiencyDefinition> parse_efficiency_definitions(std::istream& in,
                                                               const std::string& name) {
  return from_lines(parse_text_lines(in, name, "efficiency file"), name);
}

}  // namespace qel
