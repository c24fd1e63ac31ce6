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

// from_chars takes no '+'; written numbers may carry one.
std::string_view without_plus(std::string_view token) {
  if (token.size() > 1 && token[0] == '+' && token[1] != '+' && token[1] != '-') {
    token.remove_prefix(1);
  }
  return token;
}

template <typename Number>
std::errc parse_number(std::string_view token, Number& out) {
  token = without_plus(token);
  const char* end = token.data() + token.size();
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<Number>) {
    result = std::from_chars(token.data(), end, out, std::chars_format::general);
  } else {
    result = std::from_chars(token.data(), end, out, 10);
  }
  if (result.ec == std::errc() && result.ptr != end) return std::errc::invalid_argument;
  return result.ec;
}

template <typename Narrow, typename Wide>
std::errc parse_narrow(std::string_view token, Narrow& out) {
  Wide wide{};
  std::errc ec = parse_number(token, wide);
  if (ec != std::errc()) return ec;
  if (wide < std::numeric_limits<Narrow>::min() || wide > std::numeric_limits<Narrow>::max()) {
    return std::errc::result_out_of_range;
  }
  out = static_cast<Narrow>(wide);
  return std::errc();
}

// Parses `token` as a value of `type` into `slot`.
std::errc parse_value(std::string_view token, char type, Slot& slot) {
  switch (type) {
    case 'D':
      return parse_number(token, slot.d);
    case 'F':
      return parse_number(token, slot.f);
    case 'I':
      return parse_number(token, slot.i);
    case 'i':
      return parse_number(token, slot.ui);
    case 'L':
      return parse_number(token, slot.l);
    case 'l':
      return parse_number(token, slot.ul);
    case 'S':
      return parse_narrow<short, int>(token, slot.s);
    case 's':
      return parse_narrow<unsigned short, unsigned int>(token, slot.us);
    case 'O':
      if (token.size() == 1 && (token[0] == '0' || token[0] == '1')) {
        slot.o = token[0] == '1';
        return std::errc();
      }
      return std::errc::invalid_argument;
    default:  // C: any blank-free token
      return std::errc();
  }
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

std::optional<std::vector<Branch>> parse_branch_description(std::string_view line) {
  line = trim(line);
  std::vector<Branch> branches;
  char type = 'F';
  for (;;) {
    const std::size_t colon = line.find(':');
    const std::string_view item = line.substr(0, colon);
    const std::size_t slash = item.find('/');
    const std::string_view name = item.substr(0, slash);
    if (slash != std::string_view::npos) {
      if (item.size() != slash + 2 || !is_type_letter(item[slash + 1])) return std::nullopt;
      type = item[slash + 1];
    }
    if (!is_name(name)) return std::nullopt;
    for (const Branch& earlier : branches) {
      if (earlier.name == name) return std::nullopt;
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
  std::size_t found = 0;
  Slot scratch;
  for (;;) {
    while (p != end && is_blank(*p)) ++p;
    if (p == end) break;
    const char* token_end = p;
    while (token_end != end && !is_blank(*token_end)) ++token_end;
    const std::string_view token(p, static_cast<std::size_t>(token_end - p));
    p = token_end;
    if (found < branches.size()) {
      const Branch& branch = branches[found];
      const std::errc ec = parse_value(token, branch.type, values ? values[found] : scratch);
      if (ec != std::errc()) {
        error = value_error(token, branch, ec);
        return false;
      }
    }
    ++found;
  }
  if (found != branches.size()) {
    error = count_error(branches, found);
    return false;
  }
  return true;
}

}  // namespace qel_root_subset
