#include "qel_root_subset/TextTreeFormat.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace qel_root_subset {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_type_letter(char c) {
  return c != '\0' && std::strchr("DFIiLlSsOC", c) != nullptr;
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

const char* type_description(char type) {
  switch (type) {
    case 'D':
      return "double";
    case 'F':
      return "float";
    case 'I':
      return "32-bit int";
    case 'i':
      return "32-bit unsigned";
    case 'L':
      return "64-bit int";
    case 'l':
      return "64-bit unsigned";
    case 'S':
      return "16-bit int";
    case 's':
      return "16-bit unsigned";
    default:
      return "bool";
  }
}

const char* kind_of(char type) {
  switch (type) {
    case 'D':
    case 'F':
      return "a number";
    case 'I':
    case 'L':
    case 'S':
      return "an integer";
    case 'i':
    case 'l':
    case 's':
      return "an unsigned integer";
    default:
      return "a boolean, 0 or 1";
  }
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

template <typename Narrow, typename Wide>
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

// Converts the value of `type` starting at p (not blank) into `slot`. The value
// is well formed when ec is clear and ptr ends it (at `end` or a blank).
ValueResult parse_value(const char* p, const char* end, char type, Slot& slot) {
  switch (type) {
    case 'D':
      return parse_number(p, end, slot.d);
    case 'F':
      return parse_number(p, end, slot.f);
    case 'I':
      return parse_number(p, end, slot.i);
    case 'i':
      return parse_number(p, end, slot.ui);
    case 'L':
      return parse_number(p, end, slot.l);
    case 'l':
      return parse_number(p, end, slot.ul);
    case 'S':
      return parse_narrow<short, int>(p, end, slot.s);
    case 's':
      return parse_narrow<unsigned short, unsigned int>(p, end, slot.us);
    case 'O':
      if (*p == '0' || *p == '1') {
        slot.o = *p == '1';
        return {std::errc(), p + 1};
      }
      return {std::errc::invalid_argument, p};
    default:  // C: any blank-free value
      while (p != end && !is_blank(*p)) ++p;
      return {std::errc(), p};
  }
}

const char* skip_blanks(const char* p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
  return p;
}

const char* skip_value(const char* p, const char* end) {
  while (p != end && !is_blank(*p)) ++p;
  return p;
}

std::string count_error(const std::vector<Branch>& branches, std::size_t found) {
  std::string message = "expected " + std::to_string(branches.size()) + " values (";
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (i > 0) message += ' ';
    message += branches[i].name;
  }
  message += "), found " + std::to_string(found);
  return message;
}

// A token as quoted in a message: a long one (a binary file) is cut short.
std::string quoted(std::string_view token) {
  constexpr std::size_t kShown = 40;
  if (token.size() <= kShown) return "'" + std::string(token) + "'";
  return "'" + std::string(token.substr(0, kShown)) + "...' (" + std::to_string(token.size()) +
         " bytes)";
}

std::string value_error(std::string_view token, const Branch& branch, std::errc ec) {
  std::string message = "value " + quoted(token) + " of branch " + branch.name;
  if (ec == std::errc::result_out_of_range) {
    message += std::string(" is out of range for ") + branch.type + " (" +
               type_description(branch.type) + ")";
  } else {
    message += std::string(" is not ") + kind_of(branch.type) + " (" + branch.type + ")";
  }
  return message;
}

}  // namespace

void* slot_address(Slot& slot, char type) {
  switch (type) {
    case 'B':
      return &slot.c;
    case 'b':
      return &slot.uc;
    case 'D':
      return &slot.d;
    case 'F':
      return &slot.f;
    case 'I':
      return &slot.i;
    case 'i':
      return &slot.ui;
    case 'L':
      return &slot.l;
    case 'l':
      return &slot.ul;
    case 'S':
      return &slot.s;
    case 's':
      return &slot.us;
    case 'O':
      return &slot.o;
    default:
      return nullptr;
  }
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
    for (const Branch& earlier : branches) {
      if (earlier.name == name)
        return refuse("branch '" + std::string(name) + "' is described twice");
    }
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
    const ValueResult result =
        parse_value(p, end, branch.type, values != nullptr ? values[found] : scratch);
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

}  // namespace qel_root_subset
