#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One meaningful line of a settings file: its number (from 1) and its
// white-space separated words, with the comment ('#' to the end) removed.
struct TextLine {
  int number = 0;
  std::vector<std::string> words;
};

// The non-blank lines of a settings file. `what` names the file's kind in the
// error when it cannot be opened ("cannot open detector file 'x': No such file
// or directory").
std::vector<TextLine> read_text_lines(const std::string& path, const std::string& what);
// The same over text already open; `name` stands for the file in messages. A
// line longer than kMaxSettingsLine bytes is an error: settings lines hold a few
// words, and a huge one (a binary file, a wrong path) is not held in memory.
std::vector<TextLine> parse_text_lines(std::istream& in, const std::string& name,
                                       const std::string& what);
constexpr std::size_t kMaxSettingsLine = 65536;

// Strict conversions: the whole word must be the number, nothing before or after.
std::optional<int> parse_int(std::string_view word);
std::optional<long long> parse_long(std::string_view word);
std::optional<double> parse_double(std::string_view word);

}  // namespace qel
