#include "HitList.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

#include "NumberText.h"
#include "ProgramError.h"

namespace {

constexpr std::size_t kValues = 4;  // flange crystal segment energy

// The blank-separated words of a line up to its comment, into `words`; returns how
// many there are, counting past kValues without keeping them. No allocation: a
// million-line list is read at the speed of its numbers.
std::size_t Words(std::string_view line, std::string_view (&words)[kValues]) {
  line = line.substr(0, line.find('#'));
  constexpr std::string_view kBlanks = " \t\r";  // \r: lists written on Windows
  std::size_t count = 0;
  for (auto start = line.find_first_not_of(kBlanks); start != std::string_view::npos; ++count) {
    const auto end = std::min(line.find_first_of(kBlanks, start), line.size());
    if (count < kValues) words[count] = line.substr(start, end - start);
    start = line.find_first_not_of(kBlanks, end);
  }
  return count;
}

std::string Where(const std::string& name, long line) {
  return name + ":" + std::to_string(line) + ": ";
}

short WholeIn(const HitRange& range, std::string_view word, const std::string& name, long line) {
  const auto value = ParseWhole(word);
  if (!value)
    throw exogam::Error(Where(name, line) + range.name + " '" + std::string(word) +
                        "' is not a whole number");
  if (*value < range.low || *value > range.high)
    throw exogam::Error(Where(name, line) + range.name + " " + std::string(word) + " is outside " +
                        std::to_string(range.low) + " to " + std::to_string(range.high));
  return static_cast<short>(*value);
}

}  // namespace

std::vector<Hit> ReadHitList(std::istream& in, const std::string& name) {
  // Read whole, then cut into lines in place: a line at a time through getline
  // costs as much as the numbers on it.
  std::ostringstream whole;
  if (in.peek() != std::char_traits<char>::eof()) whole << in.rdbuf();
  if (in.bad()) throw exogam::Error(name + ": cannot read the hit list");
  const std::string text = std::move(whole).str();
  std::vector<Hit> hits;
  std::string_view words[kValues];
  long number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    const std::size_t count = Words(line, words);
    if (count == 0) continue;
    if (count != kValues)
      throw exogam::Error(Where(name, number) +
                          "expected 4 values (flange crystal segment energy), found " +
                          std::to_string(count));
    Hit hit;
    hit.flange = WholeIn(kFlangeRange, words[0], name, number);
    hit.crystal = WholeIn(kCrystalRange, words[1], name, number);
    hit.segment = WholeIn(kSegmentRange, words[2], name, number);
    const auto energy = ParsePositive(words[3]);
    if (!energy)
      throw exogam::Error(Where(name, number) + "energy '" + std::string(words[3]) +
                          "' is not a positive number");
    hit.energy = *energy;
    hits.push_back(hit);
  }
  return hits;
}
