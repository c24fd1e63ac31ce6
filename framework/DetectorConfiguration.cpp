/*
 * Reads the list of detectors into a map from flange to distance, throwing at the first bad line
 * with its file and line number. The readers for a path and for an open stream share one line
 * handler, which for_each_text_line calls and which gathers the distances until they are taken out
 * at the end.
 */
#include "DetectorConfiguration.h"

#include <cmath>
#include <functional>

#include "Errors.h"
#include "TextFields.h"

namespace qel {

namespace {

constexpr const char* kLineForm = "expected 'Exogam Flange <1..18> Distance <mm>'";

// Takes the meaningful lines of `path` one at a time.
class DetectorLines {
 public:
  explicit DetectorLines(const std::string& path) : path_(path) {}
  // Moves the map out, so it is to be called once, after the last line.
  std::map<int, double> take_distances() { return std::move(distances_); }

  void operator()(const TextLine& line) {
    const std::string& path = path_;
    const std::string where = path + ":" + std::to_string(line.number) + ": ";
    const auto& w = line.words;
    if (w[0] != "Exogam")
      throw Error(where + "unknown word '" + shown_word(w[0]) + "', " + kLineForm);
    // The keywords are checked before the number of words, so a misspelt word is named even on a
    // line that is too short or too long.
    if (w.size() > 1 && w[1] != "Flange")
      throw Error(where + "unknown word '" + shown_word(w[1]) + "', " + kLineForm);
    if (w.size() > 3 && w[3] != "Distance")
      throw Error(where + "unknown word '" + shown_word(w[3]) + "', " + kLineForm);
    if (w.size() != 5)
      throw Error(where + kLineForm + ", found " + std::to_string(w.size()) + " words");

    const auto flange = parse_int(w[2]);
    if (!flange) throw Error(where + "flange " + not_an_int(w[2]));
    if (*flange < kFirstFlange || *flange > kLastFlange)
      throw Error(where + "flange " + w[2] + " is outside 1 to 18");
    const auto distance = parse_double(w[4]);
    if (!distance) throw Error(where + "distance " + not_a_double(w[4]));
    if (!std::isfinite(*distance) || *distance <= 0)
      throw Error(where + "distance " + w[4] + " must be a positive number of mm");

    // emplace keeps the first entry, so for a repeated flange `previous` still holds the line that
    // listed it first.
    const auto [previous, fresh] = line_of_flange_.emplace(*flange, line.number);
    if (!fresh)
      throw Error(where + "flange " + w[2] + " is listed twice (first on line " +
                  std::to_string(previous->second) + ")");
    distances_[*flange] = *distance;
  }

 private:
  // Only a reference: the caller's string must outlive this object.
  const std::string& path_;
  std::map<int, double> distances_;
  std::map<int, int> line_of_flange_;
};

}  // namespace

std::map<int, double> read_detector_configuration(const std::string& path) {
  return read_detector_configuration_seen(path, nullptr);
}

std::map<int, double> read_detector_configuration_seen(const std::string& path,
                                                       const BytesSeen& seen) {
  DetectorLines lines(path);
  // std::ref makes the calls reach this very object; a copy would gather the distances and leave
  // `lines` empty.
  for_each_text_line(path, "detector file", std::ref(lines), seen);
  return lines.take_distances();
}

std::map<int, double> parse_detector_configuration(std::istream& in, const std::string& name) {
  DetectorLines lines(name);
  for_each_text_line(in, name, "detector file", std::ref(lines));
  return lines.take_distances();
}

}  // namespace qel
