#include "DetectorConfiguration.h"

#include <cmath>

#include "Errors.h"
#include "TextFields.h"

namespace qel {

namespace {

constexpr const char* kLineForm = "expected 'Exogam Flange <1..18> Distance <mm>'";

// The entries of the meaningful lines of `path`.
std::map<int, double> from_lines(const std::vector<TextLine>& lines, const std::string& path) {
  std::map<int, double> distances;
  std::map<int, int> line_of_flange;
  for (const auto& line : lines) {
    const std::string where = path + ":" + std::to_string(line.number) + ": ";
    const auto& w = line.words;
    if (w[0] != "Exogam") throw Error(where + "unknown word '" + w[0] + "', " + kLineForm);
    if (w.size() > 1 && w[1] != "Flange")
      throw Error(where + "unknown word '" + w[1] + "', " + kLineForm);
    if (w.size() > 3 && w[3] != "Distance")
      throw Error(where + "unknown word '" + w[3] + "', " + kLineForm);
    if (w.size() != 5)
      throw Error(where + kLineForm + ", found " + std::to_string(w.size()) + " words");

    const auto flange = parse_int(w[2]);
    if (!flange) throw Error(where + "flange '" + w[2] + "' is not an integer");
    if (*flange < kFirstFlange || *flange > kLastFlange)
      throw Error(where + "flange " + w[2] + " is outside 1 to 18");
    const auto distance = parse_double(w[4]);
    if (!distance) throw Error(where + "distance '" + w[4] + "' is not a number");
    if (!std::isfinite(*distance) || *distance <= 0)
      throw Error(where + "distance " + w[4] + " must be a positive number of mm");

    const auto [previous, fresh] = line_of_flange.emplace(*flange, line.number);
    if (!fresh)
      throw Error(where + "flange " + w[2] + " is listed twice (first on line " +
                  std::to_string(previous->second) + ")");
    distances[*flange] = *distance;
  }
  return distances;
}

}  // namespace

std::map<int, double> read_detector_configuration(const std::string& path) {
  return from_lines(read_text_lines(path, "detector file"), path);
}

std::map<int, double> parse_detector_configuration(std::istream& in, const std::string& name) {
  return from_lines(parse_text_lines(in, name, "detector file"), name);
}

}  // namespace qel
