#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {

// The first line of a Geant4 CSV ntuple (its writer's class), which tells the
// format apart; a '\r' before its '\n' is allowed.
bool is_geant4_csv_class_line(std::string_view line);

// The header of a Geant4 CSV ntuple, taken a line at a time after its #class
// line: #title, #separator, #vector_separator in that order, then one #column
// line per column. The header ends at the first line that is none of these,
// which is the first row.
class Geant4CsvHeader {
 public:
  enum class Step { header, first_row, error };

  // Takes the next line. `header`: it belongs to the header; `first_row`: the
  // header ended before it; `error`: it is wrong, error() says why.
  Step take(std::string_view line);
  // Whether the header is whole (the file may end after it); error() says
  // what is missing when not.
  bool complete();

  const std::string& error() const { return error_; }
  const std::string& title() const { return title_; }
  const RowFormat& format() const { return format_; }

 private:
  Step fail(std::string why);
  Step take_column(std::string_view rest);

  // The header lines taken so far: 0 after #class, 1 after #title, 2 after
  // #separator, 3 after #vector_separator.
  int stage_ = 0;
  std::string title_;
  RowFormat format_{RowFormat::Syntax::geant4_csv, {}, ',', ';'};
  std::unordered_set<std::string> names_;
  std::string error_;
};

// Parses one row of a Geant4 CSV ntuple, as parse_row() does a text tree's.
// Strings and vectors are checked for nothing but their place.
bool parse_geant4_csv_row(std::string_view line, const RowFormat& format, Slot* values,
                          std::string& error);

// Why a CSV ntuple whose last line has no '\n' is refused: the line is most
// likely cut short by an interrupted run, and its entries would be miscounted.
std::string cut_line_message();

// The tree name a Geant4 CSV ntuple of file `path` and title `title` answers
// to: the ntuple's name from a file name `<file>_nt_<name>.csv` or
// `<file>_nt_<name>_t<N>.csv` (a worker thread's file), else its title.
// `from` is left saying which ("its file name", "its #title").
std::string geant4_csv_tree_name(const std::string& path, const std::string& title,
                                 std::string* from = nullptr);

// Whether tree name `asked` names that ntuple: its name, or, for a worker
// thread's file, its file name's whole `<name>_t<N>` part.
bool geant4_csv_answers_to(const std::string& path, const std::string& title,
                           const std::string& asked);

}  // namespace qel_root_subset
