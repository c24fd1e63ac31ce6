/*
 * Reads one text tree or Geant4 CSV ntuple from start to end. open() goes through the leading
 * lines until it has the branches and stops where the rows begin; read_entry() then parses one row
 * per call with the format found there. A file that opens without a usable description leaves
 * has_tree_ false, and read_entry() then returns false at once.
 */
#include "qel_root_subset/TextTreeFile.h"

#include "qel_root_subset/Geant4CsvFormat.h"
#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

namespace {

// A first line meant as a branch description: text with a typed item (a '/'),
// no byte of a binary file.
bool looks_like_description(std::string_view line) {
  if (line.find('/') == std::string_view::npos || line.size() > 4096) return false;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
  // be negative and count as control characters. '\r' is let through for lines ending in "\r\n".
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') return false;
  return true;
}

}  // namespace

TextTreeFile::TextTreeFile(std::size_t buffer_size) : lines_(buffer_size) {}

bool TextTreeFile::open(const std::string& path) {
  path_ = path;
  has_tree_ = false;
  description_problem_.clear();
  format_ = RowFormat{};
  title_.clear();
  if (!lines_.open(path)) return false;
  std::string_view line;
  while (lines_.next_line(line)) {
    if (lines_.line_number() == 1 && is_geant4_csv_class_line(line)) {
      read_csv_header();
      break;
    }
    if (is_blank_or_comment(line)) continue;
    std::string why;
    if (auto branches = parse_branch_description(line, &why)) {
      format_.branches = std::move(*branches);
      has_tree_ = true;
    } else if (looks_like_description(line)) {
      description_problem_ = why;
    }
    // The first line that is neither blank nor a comment decides; later lines are not tried as
    // descriptions.
    break;
  }
  return true;
}

void TextTreeFile::read_csv_header() {
  // Set before the header is checked, so that open_tree() can tell a refused CSV header from a
  // text file without a description.
  format_.syntax = RowFormat::Syntax::geant4_csv;
  Geant4CsvHeader header;
  const auto refuse = [this](const std::string& why) {
    description_problem_ = path_ + ":" + std::to_string(lines_.line_number()) + ": " + why;
  };
  std::string_view line;
  // Tells whether the line last taken had its '\n', starting with the class line. It is checked
  // before reading on, so a header cut off in mid-line is refused.
  bool ended = lines_.line_ended();
  for (;;) {
    if (!ended) return refuse(cut_line_message());
    if (!lines_.next_line(line)) {
      // No rows: an ntuple without entries, if its header is whole.
      if (!header.complete()) description_problem_ = path_ + ": " + header.error();
      break;
    }
    const Geant4CsvHeader::Step step = header.take(line);
    if (step == Geant4CsvHeader::Step::error) return refuse(header.error());
    if (step == Geant4CsvHeader::Step::first_row) {
      // This line is already an entry: it is put back for read_entry(), which also checks that it
      // is whole.
      lines_.unread();
      break;
    }
    ended = lines_.line_ended();
  }
  if (!description_problem_.empty()) return;
  format_.separator = header.format().separator;
  format_.vector_separator = header.format().vector_separator;
  format_.branches = header.format().branches;
  title_ = header.title();
  has_tree_ = true;
}

bool TextTreeFile::answers_to(const std::string& tree_name) const {
  return !format_.is_csv() || geant4_csv_answers_to(path_, title_, tree_name);
}

void TextTreeFile::open_tree(const std::string& path, const std::string& tree_name) {
  if (!open(path)) throw TextTreeError(error());
  // Comes before the name check because a refused header leaves title_ empty, and the name test
  // relies on it.
  if (!has_tree_ && format_.is_csv()) throw TextTreeError(description_problem_);
  if (!answers_to(tree_name)) {
    std::string from;
    const std::string name = geant4_csv_tree_name(path_, title_, &from);
    throw TextTreeError(path + ": holds no tree '" + tree_name +
                        "': it is the Geant4 CSV ntuple '" + name + "' (named by " + from +
                        "); check the tree's name (-T)");
  }
  if (!has_tree_) {
    throw TextTreeError(path + ": holds no tree '" + tree_name +
                        "': its first line is not a branch description such as "
                        "'Energy/D:Flange/I'" +
                        (description_problem_.empty() ? "" : ": " + description_problem_));
  }
}

bool TextTreeFile::read_entry(Slot* values) {
  if (!has_tree_) return false;
  std::string_view line;
  while (lines_.next_line(line)) {
    if (skips_line(line, format_)) continue;
    // A CSV row cut short can still parse, as 12.75 cut to 12.7 would, so a missing '\n' is
    // refused without parsing. A text tree's last row may lack it.
    if (format_.is_csv() && !lines_.line_ended()) error_ = cut_line_message();
    if ((format_.is_csv() && !lines_.line_ended()) || !parse_row(line, format_, values, error_)) {
      throw TextTreeError(path_ + ":" + std::to_string(lines_.line_number()) + ": " + error_);
    }
    return true;
  }
  return false;
}

}  // namespace qel_root_subset
