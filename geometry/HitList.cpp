/*
 * Turns hit-list text into checked Hit records, from a stream or a file. Both readers pass their
 * pieces to one line cutter, which splits each line into words, converts them and appends a hit,
 * or throws with the name and line number. The cutter keeps the unfinished line, the line number
 * and the byte count between pieces, so pieces must come in order and finish() must follow the
 * last one.
 */
#include "HitList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "FileReading.h"
#include "NumberText.h"
#include "ProgramError.h"
#include "ShownWord.h"

namespace {

constexpr std::size_t kValues = 4;  // flange crystal segment energy

// The blank-separated words of a line up to its comment, into `words`; returns how
// many there are, counting past kValues without keeping them. No allocation: a
// million-line list is read at the speed of its numbers.
std::size_t split_words(std::string_view line, std::string_view (&words)[kValues]) {
  // Without a '#', find gives npos and substr keeps the whole line.
  line = line.substr(0, line.find('#'));
  constexpr std::string_view kBlanks = " \t\r";  // \r: lists written on Windows
  std::size_t count = 0;
  for (auto start = line.find_first_not_of(kBlanks); start != std::string_view::npos; ++count) {
    const auto end = std::min(line.find_first_of(kBlanks, start), line.size());
    // Extra words are counted but not stored, so a line of six values is reported as "found 6"
    // without writing past the array.
    if (count < kValues) words[count] = line.substr(start, end - start);
    start = line.find_first_not_of(kBlanks, end);
  }
  return count;
}

std::string where(const std::string& name, long line) {
  return name + ":" + std::to_string(line) + ": ";
}

short whole_in(const HitRange& range, std::string_view word, const std::string& name, long line) {
  const auto value = parse_whole(word);
  if (!value)
    throw exogam::Error(where(name, line) + range.name + " '" + command_line::shown_word(word) +
                        "' is not a whole number");
  if (*value < range.low || *value > range.high)
    throw exogam::Error(where(name, line) + range.name + " " + command_line::shown_word(word) +
                        " is outside " + std::to_string(range.low) + " to " +
                        std::to_string(range.high));
  // The range check comes first, so the value is known to fit a short.
  return static_cast<short>(*value);
}

// Cuts the bytes of a hit list into lines as they come and adds each line's hit.
// Lines are read in place in the piece given; only a line cut by the end of a
// piece is copied, and it never grows past kMaxHitLine.
class HitLines {
 public:
  // Keeps references only: the name and the vector must outlive this object.
  HitLines(const std::string& name, std::vector<Hit>& hits) : name_(name), hits_(hits) {}

  void add(const char* data, std::size_t size) {
    // One search serves the whole piece, but the result is tested line by line below, so a bad
    // line ahead of the NUL is reported first.
    const auto* nul = static_cast<const char*>(std::memchr(data, '\0', size));
    while (size > 0) {
      const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t piece = newline ? static_cast<std::size_t>(newline - data) : size;
      if (nul != nullptr && nul < data + piece) {
        // The position adds finished lines, the carried start and the offset here: 100 + 5 + 2
        // gives 107, shown as byte 108.
        const auto at = bytes_ + partial_.size() + static_cast<std::size_t>(nul - data);
        throw exogam::Error(where(name_, number_ + 1) + "byte " + std::to_string(at + 1) +
                            " is a NUL byte: the file is not text; check that this is the "
                            "hit list");
      }
      // Tested before anything is appended, so partial_ stays within the limit; a line of exactly
      // kMaxHitLine bytes passes. The message uses number_ + 1 because Line() has not counted this
      // line yet.
      if (partial_.size() + piece > kMaxHitLine)
        throw exogam::Error(where(name_, number_ + 1) + "line is longer than " +
                            std::to_string(kMaxHitLine) +
                            " bytes; check that this is the hit list");
      if (!newline) {
        partial_.append(data, piece);
        return;
      }
      // Saved now because partial_ is cleared before bytes_ is advanced.
      const std::size_t carried = partial_.size();
      if (carried == 0) {
        // The view points into the caller's buffer and is used only during this call; the hit
        // stores converted numbers.
        Line(std::string_view(data, piece));
      } else {
        partial_.append(data, piece);
        Line(partial_);
        partial_.clear();
      }
      bytes_ += carried + piece + 1;
      data += piece + 1;
      size -= piece + 1;
    }
  }

  void finish() {
    if (!partial_.empty()) Line(partial_);
    partial_.clear();
  }

 private:
  void Line(std::string_view line) {
    // Counted before blank and comment lines are skipped, so messages match the line numbers of
    // the file.
    ++number_;
    std::string_view words[kValues];
    const std::size_t count = split_words(line, words);
    if (count == 0) return;
    if (count != kValues)
      throw exogam::Error(where(name_, number_) +
                          "expected 4 values (flange crystal segment energy), found " +
                          std::to_string(count));
    Hit hit;
    hit.flange = whole_in(kFlangeRange, words[0], name_, number_);
    hit.crystal = whole_in(kCrystalRange, words[1], name_, number_);
    hit.segment = whole_in(kSegmentRange, words[2], name_, number_);
    const auto energy = parse_positive(words[3]);
    if (!energy)
      throw exogam::Error(where(name_, number_) + "energy '" + command_line::shown_word(words[3]) +
                          "' is not a positive number");
    hit.energy = *energy;
    // Reached only when all four values have passed, so no half-filled hit enters the list.
    hits_.push_back(hit);
  }

  const std::string& name_;
  std::vector<Hit>& hits_;
  std::string partial_;           // the start of a line cut by the end of a piece
  unsigned long long bytes_ = 0;  // of the lines before partial_
  long number_ = 0;
};

}  // namespace

std::vector<Hit> read_hit_list(std::istream& in, const std::string& name) {
  std::vector<Hit> hits;
  HitLines lines(name, hits);
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // Reaching the end also sets the fail bit, so only bad() is taken as a read error.
    if (in.bad()) throw exogam::Error(name + ": cannot read the hit list");
    lines.add(buffer, static_cast<std::size_t>(in.gcount()));
  }
  lines.finish();
  return hits;
}

std::vector<Hit> read_hit_list_file(const std::string& path) {
  std::vector<Hit> hits;
  HitLines lines(path, hits);
  const file_reading::ReadOutcome read =
      file_reading::read_file_in_pieces(path, [&lines](const char* data, std::size_t size) {
        lines.add(data, size);
        // Bad content leaves by exception, so this callback has no need to ask for a stop.
        return true;
      });
  switch (read.end) {
    case file_reading::ReadEnd::kCannotOpen:
      throw exogam::Error(path + ": cannot open the hit list: " + std::strerror(read.error));
    case file_reading::ReadEnd::kNoWriter:
      throw exogam::Error(path +
                          ": cannot read the hit list: it is a FIFO or pipe that nothing writes "
                          "to (or that ended before its first byte); start its writer first, "
                          "or give a regular file");
    case file_reading::ReadEnd::kReadError:
      throw exogam::Error(path + ": cannot read the hit list: " + std::strerror(read.error));
    case file_reading::ReadEnd::kEnd:
    case file_reading::ReadEnd::kStopped:
      break;
  }
  // A last line without a newline is still held at this point and would be lost without this call.
  lines.finish();
  return hits;
}
