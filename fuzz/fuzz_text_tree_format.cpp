// The text tree's description-line and row parsers over arbitrary text, held in
// memory: the first line that is neither blank nor a comment is the description,
// every later one a row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"

using namespace qel_root_subset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<std::vector<Branch>> branches;
  std::vector<Slot> values;
  std::string error;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (is_blank_or_comment(line)) continue;
    if (!branches) {
      branches = parse_branch_description(line);
      if (!branches) return 0;  // no tree
      values.resize(branches->size());
      continue;
    }
    // Storing and checking only must agree.
    std::string check_error;
    const bool stored = parse_row(line, *branches, values.data(), error);
    const bool checked = parse_row(line, *branches, nullptr, check_error);
    if (stored != checked || (!stored && error != check_error)) __builtin_trap();
  }
  return 0;
}
