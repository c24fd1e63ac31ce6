/*
 * Turns settings text into lines of words, and single words into numbers. Both for_each_text_line
 * overloads feed raw pieces of any size to a LineSplitter, which keeps an unfinished line between
 * pieces and hands each line that has words to the callback. They call its finish once the input
 * has ended without a read error. The number parsers and the messages for refused words both rest
 * on std::from_chars, so the locale has no effect on them.
 */
#include "TextFields.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "Errors.h"
#include "FileReading.h"

namespace qel {

namespace {

// Unlike std::isspace, this ignores the locale and accepts negative char values.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Cuts the bytes of a settings file into lines as they come and hands on the
// meaningful ones.
class LineSplitter {
 public:
  LineSplitter(const std::string& name, const std::string& what,
               const std::function<void(const TextLine&)>& take)
      : name_(name), what_(what), take_(take) {}

  // A line may span calls: "ab" followed by "c\nd" hands on "abc" and leaves "d" in line_.
  void add(const char* data, std::size_t size) {
    while (size > 0) {
      const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t piece = newline ? static_cast<std::size_t>(newline - data) : size;
      // Tested before the append, so line_ never exceeds the limit. number_ counts finished lines,
      // hence the + 1 for the current one.
      if (line_.size() + piece > kMaxSettingsLine)
        throw Error(name_ + ":" + std::to_string(number_ + 1) + ": line is longer than " +
                    std::to_string(kMaxSettingsLine) + " bytes; check that this is the " + what_);
      line_.append(data, piece);
      if (!newline) return;
      end_line();
      data += piece + 1;
      size -= piece + 1;
    }
  }

  // Hands on a last line that has no newline; after a final newline line_ is empty and no extra
  // line is counted.
  void finish() {
    if (!line_.empty()) end_line();
  }

 private:
  void end_line() {
    // Blank and comment-only lines count too, so that numbers match the file.
    ++number_;
    std::string_view text = line_;
    text = text.substr(0, text.find('#'));
    TextLine line{number_, {}, std::string(text)};
    for (std::size_t at = 0; at < text.size();) {
      while (at < text.size() && is_space(text[at])) ++at;
      const std::size_t start = at;
      while (at < text.size() && !is_space(text[at])) ++at;
      // Trailing blanks bring the scan to the end with at == start, which would otherwise add an
      // empty word.
      if (at > start) line.words.emplace_back(text.substr(start, at - start));
    }
    line_.clear();
    if (!line.words.empty()) take_(line);
  }

  // These references must outlive the splitter, which both callers keep as a local variable.
  const std::string& name_;
  const std::string& what_;
  const std::function<void(const TextLine&)>& take_;
  std::string line_;
  int number_ = 0;
};

}  // namespace

void for_each_text_line(const std::string& path, const std::string& what,
                        const std::function<void(const TextLine&)>& take, const BytesSeen& seen) {
  LineSplitter lines(path, what, take);
  const file_reading::ReadOutcome read =
      file_reading::read_file_in_pieces(path, [&](const char* data, std::size_t size) {
        // Called before the splitting, so it also sees a piece whose line is then refused.
        if (seen) seen(data, size);
        lines.add(data, size);
        return true;
      });
  switch (read.end) {
    case file_reading::ReadEnd::kCannotOpen:
      throw Error(path + ": cannot open the " + what + ": " + std::strerror(read.error));
    case file_reading::ReadEnd::kNoWriter:
      throw Error(path + ": cannot read the " + what +
                  ": it is a FIFO or pipe that nothing writes to (or that ended before its "
                  "first byte); start its writer first, or give a regular file");
    case file_reading::ReadEnd::kReadError:
      throw Error(path + ": cannot read the " + what + ": " + std::strerror(read.error));
    case file_reading::ReadEnd::kEnd:
    case file_reading::ReadEnd::kStopped:
      break;
  }
  lines.finish();
}

void for_each_text_line(std::istream& in, const std::string& name, const std::string& what,
                        const std::function<void(const TextLine&)>& take) {
  LineSplitter lines(name, what, take);
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    if (in.bad()) break;
    // The read that meets the end fails but may still deliver a short piece, so gcount is added
    // before the loop tests the stream again.
    lines.add(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw Error(name + ": cannot read the " + what + ": " + std::strerror(errno));
  lines.finish();
}

namespace {

template <typename T>
std::optional<T> parse_whole(std::string_view word) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // "12x" stops at the x and is refused; from_chars also refuses leading blanks and a plus sign.
  if (error != std::errc() || stop != end || word.empty()) return std::nullopt;
  return value;
}

// Whether `word` has the form of a T whose value T cannot hold.
template <typename T>
bool out_of_range(std::string_view word) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // The stop test keeps "99999999999x" from being called out of range: it is no number at all.
  return error == std::errc::result_out_of_range && stop == end;
}

template <typename T>
std::string refusal(std::string_view word, const char* kind) {
  if (out_of_range<T>(word)) return shown_word(word) + " is out of range";
  return "'" + shown_word(word) + "' is not " + kind;
}

}  // namespace

std::optional<int> parse_int(std::string_view word) {
  return parse_whole<int>(word);
}
std::optional<double> parse_double(std::string_view word) {
  return parse_whole<double>(word);
}

std::string not_an_int(std::string_view word) {
  return refusal<int>(word, "an integer");
}
std::string not_a_double(std::string_view word) {
  return refusal<double>(word, "a number");
}

}  // namespace qel
