// The text tree's description-line and row parsers, and the Geant4 CSV
// ntuple's header and row parsers, over arbitrary text held in memory. A first
// line "#class tools::wcsv::ntuple" starts a CSV header, taken a line at a time
// up to its first row; otherwise the first line that is neither blank nor a
// comment is the description. Every later line is a row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_root_subset/Geant4CsvFormat.h"
#include "qel_root_subset/TextTreeFormat.h"

using namespace qel_root_subset;

namespace {

// The next line of `text`, taken off its front.
std::string_view next_line(std::string_view& text) {
  const std::size_t newline = text.find('\n');
  const std::string_view line = text.substr(0, newline);
  text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<RowFormat> format;
  std::vector<Slot> values;
  std::string error;
  if (is_geant4_csv_class_line(text.substr(0, text.find('\n')))) {
    next_line(text);
    Geant4CsvHeader header;
    for (;;) {
      if (text.empty()) {
        if (header.complete()) format = header.format();
        break;
      }
      std::string_view rest = text;
      const Geant4CsvHeader::Step step = header.take(next_line(rest));
      if (step == Geant4CsvHeader::Step::error) return 0;  // no tree
      if (step == Geant4CsvHeader::Step::first_row) {
        format = header.format();
        break;
      }
      text = rest;
    }
    if (!format) return 0;
    // A refused header says why.
    if (format->branches.empty()) __builtin_trap();
    values.resize(format->branches.size());
  }
  while (!text.empty()) {
    const std::string_view line = next_line(text);
    if (format && skips_line(line, *format)) continue;
    if (!format) {
      if (is_blank_or_comment(line)) continue;
      auto branches = parse_branch_description(line);
      if (!branches) return 0;  // no tree
      format = RowFormat{};
      format->branches = std::move(*branches);
      values.resize(format->branches.size());
      continue;
    }
    // Storing and checking only must agree.
    std::string check_error;
    const bool stored = parse_row(line, *format, values.data(), error);
    const bool checked = parse_row(line, *format, nullptr, check_error);
    if (stored != checked || (!stored && error != check_error)) __builtin_trap();
    if (!stored && error.empty()) __builtin_trap();
  }
  return 0;
}
