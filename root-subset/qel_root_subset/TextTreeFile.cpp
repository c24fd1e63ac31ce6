#include "qel_root_subset/TextTreeFile.h"

#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

namespace {

// A first line meant as a branch description: text with a typed item (a '/'),
// no byte of a binary file.
bool looks_like_description(std::string_view line) {
  if (line.find('/') == std::string_view::npos || line.size() > 4096) return false;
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
  branches_.clear();
  entries_read_ = 0;
  if (!lines_.open(path)) return false;
  std::string_view line;
  while (lines_.next_line(line)) {
    if (is_blank_or_comment(line)) continue;
    std::string why;
    if (auto branches = parse_branch_description(line, &why)) {
      branches_ = std::move(*branches);
      has_tree_ = true;
    } else if (looks_like_description(line)) {
      description_problem_ = why;
    }
    break;
  }
  return true;
}

void TextTreeFile::open_tree(const std::string& path, const std::string& tree_name) {
  if (!open(path)) throw TextTreeError(error());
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
    if (is_blank_or_comment(line)) continue;
    if (!parse_row(line, branches_, values, error_)) {
      throw TextTreeError(path_ + ":" + std::to_string(lines_.line_number()) + ": " + error_);
    }
    ++entries_read_;
    return true;
  }
  return false;
}

}  // namespace qel_root_subset
