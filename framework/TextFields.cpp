#include "TextFields.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Errors.h"

namespace qel {

std::vector<TextLine> read_text_lines(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  if (!in) throw Error("cannot open " + what + " '" + path + "': " + std::strerror(errno));
  return parse_text_lines(in, path, what);
}

std::vector<TextLine> parse_text_lines(std::istream& in, const std::string& name,
                                       const std::string& what) {
  std::vector<TextLine> lines;
  // One byte more than the longest line, for getline's terminating NUL.
  std::vector<char> buffer(kMaxSettingsLine + 1);
  for (int number = 1;; ++number) {
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto length = static_cast<std::size_t>(in.gcount());
    if (in.bad()) break;
    if (in.fail()) {
      if (length == 0) break;  // end of the input
      throw Error(name + ":" + std::to_string(number) + ": line is longer than " +
                  std::to_string(kMaxSettingsLine) + " bytes; check that this is the " + what);
    }
    std::string text(buffer.data(), length - (in.eof() ? 0 : 1));  // without the '\n'
    if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    TextLine line{number, {}};
    std::istringstream words(text);
    for (std::string word; words >> word;) line.words.push_back(word);
    if (!line.words.empty()) lines.push_back(std::move(line));
    if (in.eof()) break;
  }
  if (in.bad()) throw Error("cannot read " + what + " '" + name + "': " + std::strerror(errno));
  return lines;
}

namespace {

template <typename T>
std::optional<T> parse_whole(std::string_view word) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || stop != end || word.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> parse_int(std::string_view word) {
  return parse_whole<int>(word);
}
std::optional<long long> parse_long(std::string_view word) {
  return parse_whole<long long>(word);
}
std::optional<double> parse_double(std::string_view word) {
  return parse_whole<double>(word);
}

}  // namespace qel
