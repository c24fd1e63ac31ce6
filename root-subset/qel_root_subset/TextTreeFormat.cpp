#include "qel_root_subset/TextTreeFormat.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_set>

#include "qel_root_subset/Geant4CsvFormat.h"
#include "root-format/RowLookup.h"

namespace qel_root_subset {

using root_format::find_row;
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_name(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The result of converting the value that starts at a row position.
struct ValueResult {
  std::errc ec;
  const char* ptr;  // first byte not converted
};

// from_chars takes no '+'; written numbers may carry one. Skips a '+' that starts
// a value of more than one byte, unless another sign follows it.
const char* without_plus(const char* p, const char* end) {
  if (*p == '+' && end - p > 1 && !is_blank(p[1]) && p[1] != '+' && p[1] != '-') ++p;
  return p;
}

// Converts the number starting at p, straight over the row: from_chars stops at
// the first byte that cannot belong to a number, and a blank never can, so it
// reads the same bytes as it would over the value alone.
template <typename Number>
ValueResult parse_number(const char* p, const char* end, Number& out) {
  p = without_plus(p, end);
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<Number>) {
    result = std::from_chars(p, end, out, std::chars_format::general);
  } else {
    result = std::from_chars(p, end, out, 10);
  }
  return {result.ec, result.ptr};
}

template <typename Wide, typename Narrow>
ValueResult parse_narrow(const char* p, const char* end, Narrow& out) {
  Wide wide{};
  ValueResult result = parse_number(p, end, wide);
  // A value not ended where the number stops is not a number at all, whatever its size.
  if (result.ec != std::errc() || (result.ptr != end && !is_blank(*result.ptr))) return result;
  if (wide < std::numeric_limits<Narrow>::min() || wide > std::numeric_limits<Narrow>::max()) {
    result.ec = std::errc::result_out_of_range;
    return result;
  }
  out = static_cast<Narrow>(wide);
  return result;
}

// Converters of the value starting at p (not blank) into its member of `slot`.
// The value is well formed when ec is clear and ptr ends it (at `end` or a
// blank).
using Converter = ValueResult (*)(const char* p, const char* end, Slot& slot);

template <auto Member>
ValueResult convert_number(const char* p, const char* end, Slot& slot) {
  return parse_number(p, end, slot.*Member);
}

// Through a wider type, whose range from_chars checks, then the narrow one's.
template <auto Member, typename Wide>
ValueResult convert_narrow(const char* p, const char* end, Slot& slot) {
  return parse_narrow<Wide>(p, end, slot.*Member);
}

ValueResult convert_bool(const char* p, const char*, Slot& slot) {
  if (*p != '0' && *p != '1') return {std::errc::invalid_argument, p};
  slot.as_bool = *p == '1';
  return {std::errc(), p + 1};
}

// C: any blank-free value, not kept.
ValueResult convert_text(const char* p, const char* end, Slot&) {
  while (p != end && !is_blank(*p)) ++p;
  return {std::errc(), p};
}

// Each type letter of a text tree: how its values are converted, and what
// messages call them.
struct TextType {
  char letter;
  Converter convert;
  const char* description;
  const char* kind;
};

constexpr TextType kTextTypes[] = {
    {'D', convert_number<&Slot::as_double>, "double", "a number"},
    {'F', convert_number<&Slot::as_float>, "float", "a number"},
    {'I', convert_number<&Slot::as_int>, "32-bit int", "an integer"},
    {'i', convert_number<&Slot::as_uint>, "32-bit unsigned", "an unsigned integer"},
    {'L', convert_number<&Slot::as_long64>, "64-bit int", "an integer"},
    {'l', convert_number<&Slot::as_ulong64>, "64-bit unsigned", "an unsigned integer"},
    {'S', convert_narrow<&Slot::as_short, int>, "16-bit int", "an integer"},
    {'s', convert_narrow<&Slot::as_ushort, unsigned int>, "16-bit unsigned", "an unsigned integer"},
    {'O', convert_bool, "bool", "a boolean, 0 or 1"},
    {'C', convert_text, "text", "text"},
};

const TextType* text_type(char letter) {
  return find_row(kTextTypes, &TextType::letter, letter);
}

bool is_type_letter(char c) {
  return text_type(c) != nullptr;
}

const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
  return p;
}

const char* skip_value(const char* p, const char* end) {
  while (p != end && !is_blank(*p)) ++p;
  return p;
}

std::string value_error(std::string_view token, const Branch& branch, std::errc ec) {
  const TextType& type = *text_type(branch.type);
  std::string message = "value " + quoted(token) + " of branch " + branch.name;
  if (ec == std::errc::result_out_of_range) {
    message += std::string(" is out of range for ") + branch.type + " (" + type.description + ")";
  } else {
    message += std::string(" is not ") + type.kind + " (" + branch.type + ")";
  }
  return message;
}

}  // namespace

std::string count_error(const std::vector<Branch>& branches, std::size_t found) {
  // The names of a wide tree's first branches only: a message, not a list.
  constexpr std::size_t kNamed = 20;
  std::string message = "expected " + std::to_string(branches.size()) + " values (";
  for (std::size_t i = 0; i < branches.size() && i < kNamed; ++i) {
    if (i > 0) message += ' ';
    message += branches[i].name;
  }
  if (branches.size() > kNamed) message += " ...";
  message += "), found " + std::to_string(found);
  return message;
}

std::string quoted(std::string_view token) {
  constexpr std::size_t kShown = 40;
  if (token.size() <= kShown) return "'" + std::string(token) + "'";
  return "'" + std::string(token.substr(0, kShown)) + "...' (" + std::to_string(token.size()) +
         " bytes)";
}

void* slot_address(Slot& slot, char type) {
  // Every member of a union starts at the union's own address.
  return type != '\0' && std::strchr("BbDFIiLlSsOGg", type) != nullptr ? &slot : nullptr;
}

bool is_blank_or_comment(std::string_view line) {
  line = trim(line);
  return line.empty() || line.front() == '#';
}

std::optional<std::vector<Branch>> parse_branch_description(std::string_view line,
                                                            std::string* why) {
  const auto refuse = [why](std::string reason) -> std::optional<std::vector<Branch>> {
    if (why != nullptr) *why = std::move(reason);
    return std::nullopt;
  };
  line = trim(line);
  std::vector<Branch> branches;
  std::unordered_set<std::string_view> seen;  // views into `line`
  char type = 'F';
  for (;;) {
    const std::size_t colon = line.find(':');
    const std::string_view item = line.substr(0, colon);
    const std::size_t slash = item.find('/');
    const std::string_view name = item.substr(0, slash);
    if (item.empty())
      return refuse("the description has an empty item (a ':' at an end, or two in a row)");
    if (slash != std::string_view::npos) {
      if (item.size() != slash + 2 || !is_type_letter(item[slash + 1]))
        return refuse("'" + std::string(item) +
                      "': the type after '/' must be one letter of D F I i L l S s O C");
      type = item[slash + 1];
    }
    if (!is_name(name)) {
      if (name.find('[') != std::string_view::npos)
        return refuse("'" + std::string(item) +
                      "': arrays are not read from text trees; one value per branch");
      return refuse("'" + std::string(name) +
                    "' is not a branch name (letters, digits and '_', not starting with a digit)");
    }
    // A hash set, not a look over the branches before: a description may
    // list a hundred thousand branches.
    if (!seen.insert(name).second)
      return refuse("branch '" + std::string(name) + "' is described twice");
    branches.push_back(Branch{std::string(name), type});
    if (colon == std::string_view::npos) break;
    line.remove_prefix(colon + 1);
  }
  return branches;
}

bool parse_row(std::string_view line, const std::vector<Branch>& branches, Slot* values,
               std::string& error) {
  const char* p = line.data();
  const char* const end = p + line.size();
  Slot scratch;
  // One pass: each value is converted where it starts, and the byte after it
  // must end it. The value's text is only looked for to word an error.
  for (std::size_t found = 0; found < branches.size(); ++found) {
    p = skip_blanks(p, end);
    if (p == end) {
      error = count_error(branches, found);
      return false;
    }
    const Branch& branch = branches[found];
    const TextType* type = text_type(branch.type);
    const ValueResult result = (type != nullptr ? type->convert : convert_text)(
        p, end, values != nullptr ? values[found] : scratch);
    if (result.ec != std::errc() || (result.ptr != end && !is_blank(*result.ptr))) {
      const std::errc ec = result.ec != std::errc() ? result.ec : std::errc::invalid_argument;
      const std::string_view token(p, static_cast<std::size_t>(skip_value(p, end) - p));
      error = value_error(token, branch, ec);
      return false;
    }
    p = result.ptr;
  }
  p = skip_blanks(p, end);
  if (p == end) return true;
  std::size_t found = branches.size();
  for (; p != end; p = skip_blanks(skip_value(p, end), end)) ++found;
  error = count_error(branches, found);
  return false;
}

bool skips_line(std::string_view line, const RowFormat& format) {
  return !format.is_csv() && is_blank_or_comment(line);
}

bool parse_row(std::string_view line, const RowFormat& format, Slot* values, std::string& error) {
  if (format.is_csv()) return parse_geant4_csv_row(line, format, values, error);
  return parse_row(line, format.branches, values, error);
}

std::errc convert_value(std::string_view text, char type, Slot& slot) {
  const TextType* found = text_type(type);
  if (found == nullptr || type == 'C' || text.empty()) return std::errc::invalid_argument;
  const char* const end = text.data() + text.size();
  const ValueResult result = found->convert(text.data(), end, slot);
  if (result.ec != std::errc()) return result.ec;
  return result.ptr == end ? std::errc() : std::errc::invalid_argument;
}

}  // namespace qel_root_subset
