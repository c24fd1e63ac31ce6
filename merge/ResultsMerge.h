#pragma once

#include <array>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "EfficiencyDefinitions.h"
#include "ResultsCsv.h"

namespace qel {

// The branches an efficiency was defined with, as a ROOT results file tells
// them in its titles (a CSV file does not): the x axis's title and the passed
// histogram's rule. `file` is the part they were read from, for messages.
struct EfficiencyBranches {
  std::string x_branch;
  std::string y_branch;  // a two-variable efficiency's; empty for others
  std::string passed_branch;
  std::string selection;  // from the totals' title; empty when the efficiency had none
  std::string weight;     // the same, for a weighted efficiency
  std::string file;
};

// A results file of qelefficiency read back. Row i stands on line i + 2 of a
// CSV file (the header is line 1); the rows of a ROOT file are in the same
// order, and messages about them name the histogram instead of a line.
struct ResultsTable {
  std::string file;  // as messages name it
  std::vector<ResultRow> rows;
  // Whether the rows have a crystal: a CSV file with the crystal column, a
  // ROOT file with crystal objects.
  bool crystal_column = false;
  std::map<std::string, EfficiencyBranches> branches;  // by efficiency name; ROOT parts only
  // What gave the flange and the crystal as the passed titles of a ROOT file's
  // blocks name it ("Flange", "(DetID + 1)"); empty when unknown (CSV).
  std::string flange_term, crystal_term;
  // For a ROOT file: the histogram each row's counts come from, by row
  // ("flange_03/Eff_f3_total"); empty for CSV.
  std::vector<std::string> objects;
  // Holds sums of weights (a CSV with the columns total_sumw2 and passed_sumw2,
  // a ROOT file with a histogram of squared weights): such a part is merged
  // only from the exact sums its slice record carries (attach_weight_sums).
  bool weighted = false;
  // Of such a part, what each row holds as written: total, passed,
  // total_sumw2, passed_sumw2.
  std::vector<std::array<std::string, 4>> written;
  // A CSV file with the columns x_mean and x_mean_passed (results written
  // before there were means have none; a ROOT file's are in its graphs).
  bool means_columns = false;
  // Of a merge of several parts: those that carried no exact sums of x (no
  // slice record, or one of a run before records held them), whose merged
  // rows therefore have no means.
  std::vector<std::string> without_x_sums;
};

struct SliceRecord;

// Gives the weighted rows of `table` (weighted) the exact sums of its part's
// slice record at `record_path`, after checking that they round to what the
// part holds, and checks that every other row holds counts. Throws qel::Error
// naming the part when the record is missing or does not match: a weighted
// part is never merged from its rounded sums.
void attach_weight_sums(ResultsTable& table, const std::string& record_path);

// Gives the bins' rows of `table` the exact sums of x of its part's slice
// record, when the record carries them ("means exact"), rows without a line
// zero sums, and their means from them. A CSV part's written means must be
// those of the sums: otherwise, or for sums of a row that is no bin, throws
// qel::Error naming the record.
void attach_x_sums(ResultsTable& table, const SliceRecord& record);

// Reads a results file as qelefficiency writes it, and nothing else: the
// header (with the crystal column or without), then rows of nine fields (ten
// with the crystal, empty or 0 to 3 on a flange's row; the weighted, interval
// and mean columns when its header has them) in which every number is in the form
// qelefficiency writes (so that the counts and edges read back exactly), the
// counts whole numbers that fit in 64 bits with passed <= total, the efficiency
// equal to passed / total (empty, with both errors, for an empty bin), and the
// bins of each efficiency and flange running without gap from -inf to inf. A
// file whose last line has no end is truncated. Throws qel::Error
// "<file>:<line>: <what>" on the first fault.
ResultsTable parse_results(std::istream& in, const std::string& file);
// Reads the results file at `path`: a ROOT file (one that begins with "root",
// whatever its name) through read_root_results(), any other as CSV.
ResultsTable read_results(const std::string& path);

// Adds the total and passed counts of `part` to those of `sum`, row by row;
// the efficiencies and intervals of `sum` are left as they were (set_efficiency
// recomputes them). Both must list the same efficiencies, flanges and bins in
// the same order; otherwise, or when a count would overflow 64 bits, qel::Error
// names `part`'s file and line (and `sum`'s where they differ) and `sum` is
// left unchanged. The branches known for an efficiency must agree too; those
// only `part` knows are added to `sum`.
void add_counts(ResultsTable& sum, const ResultsTable& part);

// The sum of the results files at `paths` (at least one), read and checked one
// at a time, with every efficiency and interval recomputed from the summed
// counts; `paths[0]` is the reference the others are compared with in messages.
// The sum is the same in any order of the paths. A file given twice (under any
// name) is an error, since its counts would be added twice.
ResultsTable merge_results_files(const std::vector<std::string>& paths);

// The definitions a ROOT output of `merged` is written with: one per
// efficiency, in the order of the rows, with the branches a ROOT part told
// (empty when only CSV parts held it; the titles then leave them out).
std::vector<EfficiencyDefinition> definitions_of(const ResultsTable& merged);

// Checks that `definitions` (read from `file`) are those `merged` was counted
// with: the same efficiencies in the same order, each with the bins its rows
// have, over the branches the ROOT parts' titles name. Throws qel::Error
// naming `file` and the part where they differ.
void check_definitions(const ResultsTable& merged,
                       const std::vector<EfficiencyDefinition>& definitions,
                       const std::string& file);

}  // namespace qel
