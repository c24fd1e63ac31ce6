/*
 * Reads the text of a Geant4 CSV ntuple: its header lines, its rows and the name it goes by. Once
 * the class line is recognised, the header parser takes one line at a time, building the title,
 * separators and columns until a line proves to be the first row. Rows are then split and
 * converted by that same format. One table of column types links the header's words, the branch
 * type letters and the wording of errors, so all three must agree there.
 */
#include "qel_root_subset/Geant4CsvFormat.h"

#include <algorithm>

#include "root-format/RowLookup.h"

namespace qel_root_subset {

using root_format::find_row;
namespace {

constexpr std::string_view kClassLine = "#class tools::wcsv::ntuple";
constexpr const char* kHeaderOrder =
    "a header is #class, #title, #separator, #vector_separator, then one #column line a column";

struct ColumnType {
  char letter;
  const char* word;
  const char* kind;   // what a value must be, for messages
  const char* range;  // the values it holds, for messages
};

// Cells of char, uchar and string are settled before any number conversion, so their range stays
// empty.
constexpr ColumnType kColumnTypes[] = {
    {'B', "char", "one character", ""},
    {'b', "uchar", "one character", ""},
    {'S', "short", "a whole number", "-32768 to 32767"},
    {'s', "ushort", "a whole number, 0 or more", "0 to 65535"},
    {'I', "int", "a whole number", "-2147483648 to 2147483647"},
    {'i', "uint", "a whole number, 0 or more", "0 to 4294967295"},
    {'L', "int64", "a whole number", "-9223372036854775808 to 9223372036854775807"},
    {'l', "uint64", "a whole number, 0 or more", "0 to 18446744073709551615"},
    {'F', "float", "a number", "magnitudes from about 1.4e-45 to 3.40282e+38"},
    {'D', "double", "a number", "magnitudes from about 4.9e-324 to 1.79769e+308"},
    {'O', "bool", "0 or 1", ""},
    {'C', "string", "text", ""},
};

const ColumnType* column_type_named(std::string_view word) {
  for (const ColumnType& type : kColumnTypes) {
    if (word == type.word) return &type;
  }
  return nullptr;
}

std::string type_word(const Branch& branch) {
  const ColumnType* type = find_row(kColumnTypes, &ColumnType::letter, branch.type);
  // The letter is the same for a scalar and a vector, so "[]" is put back here: an int vector
  // shows as "int[]".
  return std::string(type != nullptr ? type->word : "?") + (branch.vector ? "[]" : "");
}

// The line without the '\r' a file written on Windows ends it with.
std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A separator as a message shows it: the character, or its code.
std::string shown_separator(char separator) {
  const auto code = static_cast<unsigned char>(separator);
  // The lower bound leaves out the blank, which shows as "code 32"; a tab shows as "code 9".
  if (code > 0x20 && code < 0x7f) return std::string("'") + separator + "'";
  return "code " + std::to_string(code);
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The header word that starts `line` ("#title"), or empty for another line.
std::string_view header_word(std::string_view line) {
  static constexpr std::string_view kWords[] = {"#class", "#title", "#separator",
                                                "#vector_separator", "#column"};
  for (const std::string_view word : kWords) {
    // The word must end here, or "#titles" would pass for "#title".
    if (starts_with(line, word) && (line.size() == word.size() || line[word.size()] == ' '))
      return word;
  }
  return {};
}

// The separator of a "#separator CODE" line's CODE; false when it is no
// ASCII code that can part the values of a line.
bool separator_code(std::string_view text, char& separator) {
  // At most three digits keep the sum below 1000, so it cannot overflow. "44" runs through 4 to
  // 44, which is ','.
  if (text.empty() || text.size() > 3) return false;
  int code = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  // A newline or carriage return would clash with the end of a line.
  if (code > 127 || code == '\n' || code == '\r') return false;
  separator = static_cast<char>(code);
  return true;
}

std::string cell_error(std::string_view cell, const Branch& branch, const std::string& what) {
  return "value " + quoted(cell) + " of column '" + branch.name + "' (" + type_word(branch) + ") " +
         what;
}

bool parse_cell(std::string_view cell, const Branch& branch, Slot& slot, std::string& error) {
  // Vector and string cells are accepted as they are, and their slot is left untouched.
  if (branch.vector || branch.type == 'C') return true;
  // The lookup result is used unchecked: the branch's letter must come from the table, as
  // take_column() ensures.
  const ColumnType& type = *find_row(kColumnTypes, &ColumnType::letter, branch.type);
  if (cell.empty()) {
    error = "column '" + branch.name + "' (" + type.word +
            ") is empty; a column of one value holds a value in every row";
    return false;
  }
  if (branch.type == 'B' || branch.type == 'b') {
    // Written as the character itself, whatever its byte.
    if (cell.size() != 1) {
      error = cell_error(cell, branch,
                         "is not one character (a char column holds the character "
                         "itself)");
      return false;
    }
    // The digit 7 in such a column is therefore stored as the character '7' (code 55), not as the
    // number 7.
    if (branch.type == 'B') slot.as_char = cell.front();
    if (branch.type == 'b') slot.as_uchar = static_cast<unsigned char>(cell.front());
    return true;
  }
  // Overflow and malformed text get different messages: a short out of range is told "short holds
  // -32768 to 32767", anything else what kind of value was expected.
  const std::errc ec = convert_value(cell, branch.type, slot);
  if (ec == std::errc()) return true;
  error = cell_error(cell, branch,
                     ec == std::errc::result_out_of_range
                         ? (std::string("is out of range: ") + type.word + " holds " + type.range)
                         : (std::string("is not ") + type.kind));
  return false;
}

}  // namespace

bool is_geant4_csv_class_line(std::string_view line) {
  return without_cr(line) == kClassLine;
}

Geant4CsvHeader::Step Geant4CsvHeader::fail(std::string why) {
  error_ = std::move(why);
  return Step::error;
}

// stage_ counts the three fixed lines taken so far, from 0 to 3, and picks the one expected next.
// The class line must not be passed in: it would be reported as out of order. After stage 3 come
// the columns, then the first row.
Geant4CsvHeader::Step Geant4CsvHeader::take(std::string_view line) {
  line = without_cr(line);
  const std::string_view word = header_word(line);
  static constexpr std::string_view kExpected[] = {"#title", "#separator", "#vector_separator"};
  if (stage_ < 3) {
    const std::string_view expected = kExpected[stage_];
    if (word != expected) {
      if (!word.empty())
        return fail("header line '" + std::string(word) + "' is out of order: expected " +
                    std::string(expected) + " here; " + kHeaderOrder);
      return fail("expected the header line " + std::string(expected) + ", found " + quoted(line) +
                  "; " + kHeaderOrder);
    }
    // The min() is for a bare "#title": skipping the word and a blank would start at 7 in a line
    // of 6, and substr() would throw. The title is then empty.
    const std::string_view rest = line.substr(std::min(line.size(), word.size() + 1));
    if (stage_ == 0) {
      title_ = std::string(rest);
    } else {
      char& separator = stage_ == 1 ? format_.separator : format_.vector_separator;
      if (!separator_code(rest, separator))
        return fail(std::string(word) + " " + quoted(rest) +
                    " is not the ASCII code of a separator: a decimal number from 0 to 127, "
                    "not 10 or 13 (44 is ',')");
    }
    ++stage_;
    return Step::header;
  }
  if (word == "#column") return take_column(line.substr(std::min(line.size(), word.size() + 1)));
  if (!word.empty())
    return fail("header line '" + std::string(word) + "' is out of order: " + kHeaderOrder);
  // Also guarantees a column for the front() below; complete() has already set the error.
  if (!complete()) return Step::error;
  // A row of a first column of characters or text may start with '#'; one of
  // numbers cannot, so such a line is a header line gone wrong.
  const Branch& first = format_.branches.front();
  const bool may_start_with_hash =
      first.vector || first.type == 'B' || first.type == 'b' || first.type == 'C';
  if (!may_start_with_hash && starts_with(line, "#"))
    return fail("header line " + quoted(line) +
                " is not one of #class, #title, #separator, #vector_separator, #column");
  // The line has only been recognised as a row; its cells are still unchecked.
  return Step::first_row;
}

Geant4CsvHeader::Step Geant4CsvHeader::take_column(std::string_view rest) {
  // Only the first blank parts type from name, so "#column int a b" declares a column named "a b".
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || blank == 0 || blank + 1 == rest.size())
    return fail("column line '#column " + std::string(rest.substr(0, 80)) +
                "' is not '#column <type> <name>'");
  std::string_view word = rest.substr(0, blank);
  const std::string name(rest.substr(blank + 1));
  Branch branch{name, 0};
  // "int[]" becomes a vector of "int". A bare "[]" is too short to match and fails below as an
  // unknown type.
  if (word.size() > 2 && word.substr(word.size() - 2) == "[]") {
    branch.vector = true;
    word.remove_suffix(2);
  }
  const ColumnType* type = column_type_named(word);
  if (type == nullptr)
    return fail("column '" + name + "' has the unknown type " + quoted(rest.substr(0, blank)) +
                "; the types are char uchar short ushort int uint int64 uint64 float double "
                "bool string, and each of them followed by [] for a vector");
  branch.type = type->letter;
  // Duplicates are refused before the branch is added, so the names in the format stay unique.
  if (!names_.insert(name).second) return fail("column '" + name + "' is declared twice");
  format_.branches.push_back(std::move(branch));
  return Step::header;
}

// Checks what only the header as a whole can show, and leaves the reason in error_ when it returns
// false.
bool Geant4CsvHeader::complete() {
  static constexpr const char* kMissing[] = {"#title", "#separator", "#vector_separator"};
  if (stage_ < 3) {
    error_ =
        std::string("the header ends before its ") + kMissing[stage_] + " line; " + kHeaderOrder;
    return false;
  }
  if (format_.branches.empty()) {
    error_ = "the header has no #column line: the ntuple has no columns";
    return false;
  }
  // Equal separators do no harm without vector columns, as the vector separator then has nothing
  // to part.
  if (format_.separator == format_.vector_separator &&
      std::any_of(format_.branches.begin(), format_.branches.end(),
                  [](const Branch& b) { return b.vector; })) {
    error_ = "the separator and the vector separator are both " +
             shown_separator(format_.separator) +
             ": the values of a row with vector columns cannot be told apart";
    return false;
  }
  return true;
}

// With null `values` the row is only checked. On failure, slots of earlier columns may already
// have been written.
bool parse_geant4_csv_row(std::string_view line, const RowFormat& format, Slot* values,
                          std::string& error) {
  // When '\r' is itself the separator, one at the end of the line parts off an empty last cell and
  // must stay.
  if (format.separator != '\r') line = without_cr(line);
  const std::vector<Branch>& branches = format.branches;
  // Counted first: a value missing or added shifts the others, whose types
  // would then be blamed.
  const auto found =
      static_cast<std::size_t>(std::count(line.begin(), line.end(), format.separator)) + 1;
  // "1,2,3" has two commas and so three cells. An empty line counts as one empty cell, which is a
  // valid row for a single string or vector column; parse_cell() refuses it for other types.
  if (found != branches.size()) {
    error = (line.empty() ? "the line is empty; " : "") + count_error(branches, found) +
            " separated by " + shown_separator(format.separator) +
            "; a row cut short, or a string holding the separator";
    return false;
  }
  Slot scratch;
  std::size_t start = 0;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    std::size_t stop = line.find(format.separator, start);
    // The last cell has no separator after it and runs to the end of the line. In "1," it starts
    // at the line's end and is empty.
    if (stop == std::string_view::npos) stop = line.size();
    if (!parse_cell(line.substr(start, stop - start), branches[i],
                    values != nullptr ? values[i] : scratch, error))
      return false;
    start = stop + 1;
  }
  return true;
}

std::string cut_line_message() {
  return "the file ends inside this line (no newline after it): a Geant4 CSV ntuple ends "
         "every line, so the file is cut short, as by an interrupted run; rerun it, or remove "
         "the partial line to read the entries before it";
}

// Prefers the name between the last "_nt_" and ".csv" of the file name, less a thread suffix: both
// "run_nt_Hits.csv" and "run_nt_Hits_t3.csv" give "Hits". Without such a part, or with an empty
// one, the title serves.
std::string geant4_csv_tree_name(const std::string& path, const std::string& title,
                                 std::string* from) {
  const std::size_t slash = path.rfind('/');
  std::string_view file(path);
  if (slash != std::string::npos) file.remove_prefix(slash + 1);
  const std::size_t nt = file.rfind("_nt_");
  constexpr std::string_view kSuffix = ".csv";
  if (nt != std::string_view::npos && file.size() > kSuffix.size() &&
      file.substr(file.size() - kSuffix.size()) == kSuffix) {
    // For "run_nt_Hits.csv", 15 characters with "_nt_" at 3, the length is 15 - 4 - 3 - 4 = 4. It
    // cannot go below zero, since "_nt_" and ".csv" cannot overlap.
    std::string_view name = file.substr(nt + 4, file.size() - kSuffix.size() - nt - 4);
    // A worker thread's file: `_t<N>` after the name.
    const std::size_t t = name.rfind("_t");
    // Something must precede "_t" and at least one digit follow it, with nothing but digits to the
    // end: "_t1", "Hits_t" and "Hits_tracks" all stay whole.
    if (t != std::string_view::npos && t > 0 && t + 2 < name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(t + 2), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      name = name.substr(0, t);
    if (!name.empty()) {
      if (from != nullptr) *from = "its file name";
      return std::string(name);
    }
  }
  if (from != nullptr) *from = "its #title";
  return title;
}

// A file "run_nt_Hits_t3.csv" answers to both "Hits" and "Hits_t3".
bool geant4_csv_answers_to(const std::string& path, const std::string& title,
                           const std::string& asked) {
  std::string from;
  const std::string name = geant4_csv_tree_name(path, title, &from);
  if (asked == name) return true;
  // Compares with the exact text geant4_csv_tree_name() sets, so the two must change together. A
  // name taken from the title has no second form.
  if (from != "its file name") return false;
  // The whole `<name>_t<N>` part, for an ntuple whose own name ends so.
  const std::size_t nt = path.rfind("_nt_");
  // The name came from the file name, so the last "_nt_" of the whole path lies there too. The
  // fours are the lengths of "_nt_" and ".csv".
  return path.substr(nt + 4, path.size() - 4 - nt - 4) == asked;
}

}  // namespace qel_root_subset
