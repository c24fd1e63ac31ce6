#pragma once

#include <istream>
#include <string>
#include <vector>

#include "ResultsCsv.h"

namespace qel {

// A results file of qelefficiency read back. Row i stands on line i + 2 of the
// file (the header is line 1).
struct ResultsTable {
  std::string file;  // as messages name it
  std::vector<ResultRow> rows;
};

// Reads a results file as qelefficiency writes it, and nothing else: the
// header, then rows of nine fields in which every number is in the form
// qelefficiency writes (so that the counts and edges read back exactly), the
// counts whole numbers that fit in 64 bits with passed <= total, the efficiency
// equal to passed / total (empty, with both errors, for an empty bin), and the
// bins of each efficiency and flange running without gap from -inf to inf. A
// file whose last line has no end is truncated. Throws qel::Error
// "<file>:<line>: <what>" on the first fault.
ResultsTable parse_results(std::istream& in, const std::string& file);
ResultsTable read_results(const std::string& path);

// Adds the total and passed counts of `part` to those of `sum`, row by row;
// the efficiencies and intervals of `sum` are left as they were (set_efficiency
// recomputes them). Both must list the same efficiencies, flanges and bins in
// the same order; otherwise, or when a count would overflow 64 bits, qel::Error
// names `part`'s file and line (and `sum`'s where they differ) and `sum` is
// left unchanged.
void add_counts(ResultsTable& sum, const ResultsTable& part);

// The sum of the results files at `paths` (at least one), read and checked one
// at a time, with every efficiency and interval recomputed from the summed
// counts; `paths[0]` is the reference the others are compared with in messages.
// The sum is the same in any order of the paths. A file given twice (under any
// name) is an error, since its counts would be added twice.
ResultsTable merge_results_files(const std::vector<std::string>& paths);

}  // namespace qel
