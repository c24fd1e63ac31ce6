#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qel_root_subset/LineReader.h"
#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

// One text tree file read from start to end: its branch description (or the
// header of a Geant4 CSV ntuple, told by its first line), then its entries one
// at a time, with file and line in every error.
class TextTreeFile {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  explicit TextTreeFile(std::size_t buffer_size = kDefaultBufferSize);

  // Opens `path` and reads up to its branch description. False, with error()
  // set, when the file cannot be opened; a file without a description opens
  // but has_tree() is false.
  bool open(const std::string& path);
  // As open(), throwing TextTreeError when the file cannot be opened or holds
  // no tree of name `tree_name` (any name for a text tree; for a CSV ntuple,
  // the name geant4_csv_answers_to() takes).
  void open_tree(const std::string& path, const std::string& tree_name);

  const std::string& error() const { return lines_.error(); }
  const std::string& path() const { return path_; }
  bool has_tree() const { return has_tree_; }
  // Why a first line meant as a branch description (text with a '/'), or a
  // CSV ntuple's header, is not a valid one; empty otherwise.
  const std::string& description_problem() const { return description_problem_; }
  const std::vector<Branch>& branches() const { return format_.branches; }
  const RowFormat& format() const { return format_; }
  // A CSV ntuple's #title; empty for a text tree.
  const std::string& title() const { return title_; }
  // Whether tree name `tree_name` names the tree this file holds.
  bool answers_to(const std::string& tree_name) const;

  // Reads the next entry into values[0..branches().size()), or only checks it
  // when `values` is nullptr. False at the end of the file; throws TextTreeError
  // ("path:LINE: message") for a malformed row, and for a CSV ntuple's last
  // line cut short.
  bool read_entry(Slot* values);
  // The next line after what was read, as it is (for counting lines without
  // reading their values); false at the end of the file.
  bool next_line(std::string_view& line) { return has_tree_ && lines_.next_line(line); }
  // Whether the line last read was ended by its '\n'.
  bool line_ended() const { return lines_.line_ended(); }
  long line_number() const { return lines_.line_number(); }
  // File offset of the first byte after what was read: after open(), where the
  // rows start.
  std::uint64_t position() const { return lines_.position(); }

 private:
  void read_csv_header();

  LineReader lines_;
  std::string path_;
  bool has_tree_ = false;
  std::string description_problem_;
  RowFormat format_;
  std::string title_;
  std::string error_;
};

}  // namespace qel_root_subset
