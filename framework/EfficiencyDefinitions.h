#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "IntervalMethod.h"
#include "TextFields.h"

namespace qel {

// One line "Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>":
// the efficiency of <name> against the numeric branch <x-branch>, in `bins` equal
// bins over [low, high); an entry passes when <passed-branch> is not zero.
// x and passed may each be an expression of branches instead (a field that is
// no bare branch name, double-quoted when it holds blanks), and the keyword
// select="<expression>" after the six fields keeps only the entries where the
// selection is not zero: the others count nowhere; unit="<unit>" states x's
// unit. The keyword weight=<branch or expression> weighs each entry: totals and
// passed counts are then sums of weights.
// A line "Efficiency2D <name> <x> <xbins> <xlow> <xhigh> <y> <ybins> <ylow>
// <yhigh> <passed>" gives the efficiency against two variables: x and y each in
// equal bins of their own (two_d; y's fields, named as x's, are used then only).
// `source` and `line` say where it was defined, so that a problem with its
// branches in the input can point back at the line that asked for them.
struct EfficiencyDefinition {
  std::string name;
  std::string x_branch;
  int bins = 0;
  double low = 0;
  double high = 0;
  std::string passed_branch;
  std::string source;
  int line = 0;
  std::string selection;  // empty: every entry counts
  // unit="keV": the unit x is in, for the plots' axis titles; it changes no count.
  std::string x_unit = "";  // empty: not stated
  std::string weight = "";  // empty: every entry counts once
  int weight_column = 0;    // where the weight's value starts on its line
  // The interval of its results: interval=<method> and level=<probability>
  // give the definition's own; a part not given is the run's (--interval,
  // --level; see apply_run_interval).
  IntervalChoice interval = {};
  bool interval_given = false;
  bool level_given = false;
  // Efficiency2D: y, its bins and range, as x's.
  bool two_d = false;
  std::string y_branch = "";
  int y_bins = 0;
  double y_low = 0;
  double y_high = 0;
  std::string y_unit = "";  // yunit="deg": y's unit, as unit= gives x's
  // Whether x, passed is an expression rather than one branch.
  bool x_is_expression() const;
  bool passed_is_expression() const;
  bool y_is_expression() const;
  bool weighted() const { return !weight.empty(); }
  bool weight_is_expression() const;
  // Whether the efficiency needs an expression evaluated (a selection counts).
  bool has_expression() const {
    return x_is_expression() || y_is_expression() || passed_is_expression() || !selection.empty() ||
           (weighted() && weight_is_expression());
  }
};

// Gives `definition` the run's method and level where its own keywords gave none.
void apply_run_interval(EfficiencyDefinition& definition, const IntervalChoice& run);

// Largest bin count accepted: the counters of every bin are kept in memory.
constexpr int kMaxBins = 1000000;
// Largest number of histogram cells of a run, over every efficiency and block
// (the whole array and each flange; a two-dimensional one's cells are
// (xbins + 2) × (ybins + 2), under- and overflows included): each cell is a counter, an edge and a
// row of the results, a few hundred bytes at most, kept until the results are written.
constexpr unsigned long long kMaxHistogramCells = 4000000;

// The definitions of an efficiency file, in file order, checked line by line as
// it is read. A file that defines nothing is an error: there would be nothing to
// compute. The definitions may need at most kMaxHistogramCells cells, (bins + 2)
// each for the whole array ((xbins + 2) × (ybins + 2) for a two-dimensional one).
std::vector<EfficiencyDefinition> read_efficiency_definitions(const std::string& path);
// The same with `blocks` blocks of results per efficiency (1 for the whole array,
// plus one per listed flange): (bins + 2) × blocks cells each.
// `seen`, when given, is handed the file's bytes as they are read.
std::vector<EfficiencyDefinition> read_efficiency_definitions_in_blocks(
    const std::string& path, std::size_t blocks, const BytesSeen& seen = nullptr);
// The same over text already open; `name` stands for the file in messages.
std::vector<EfficiencyDefinition> parse_efficiency_definitions(std::istream& in,
                                                               const std::string& name);
std::vector<EfficiencyDefinition> parse_efficiency_definitions_in_blocks(std::istream& in,
                                                                         const std::string& name,
                                                                         std::size_t blocks);

}  // namespace qel
