#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ShownWord.h"

namespace qel {

// One meaningful line of a settings file: its number (from 1) and its
// white-space separated words, with the comment ('#' to the end) removed.
struct TextLine {
  int number = 0;
  std::vector<std::string> words;
  std::string text;  // the line itself, comment removed: for fields that may hold blanks
};

// Hands each non-blank line of a settings file to `take` as soon as it is read,
// so that a bad line stops the reading there and only one line is held at a
// time. `what` names the file's kind in messages ("cannot open detector file
// 'x': No such file or directory"). A line longer than kMaxSettingsLine bytes is
// an error found as the line is read: settings lines hold a few words, and a
// huge one (a binary file, a wrong path) is never held in memory.
//
// The file is read once. A FIFO or pipe is read as it comes, but one that nothing
// writes to (or that ends before its first byte) is refused at once, rather than
// waited for without end.
// `seen`, when given, is handed each piece of the file as it is read: what it
// sees are the bytes the lines came from.
using BytesSeen = std::function<void(const char* data, std::size_t size)>;
void for_each_text_line(const std::string& path, const std::string& what,
                        const std::function<void(const TextLine&)>& take,
                        const BytesSeen& seen = nullptr);
// The same over text already open; `name` stands for the file in messages.
void for_each_text_line(std::istream& in, const std::string& name, const std::string& what,
                        const std::function<void(const TextLine&)>& take);
constexpr std::size_t kMaxSettingsLine = 65536;

// A word as quoted in a message (see ShownWord.h).
using command_line::shown_word;

// Strict conversions: the whole word must be the number, nothing before or after.
std::optional<int> parse_int(std::string_view word);
std::optional<double> parse_double(std::string_view word);

// Why parse_int (or parse_double) refused `word`: "'4x' is not an integer"
// ("... a number"), or "4294967299 is out of range" for a number too large or
// too small for the type.
std::string not_an_int(std::string_view word);
std::string not_a_double(std::string_view word);

}  // namespace qel
