#pragma once

#include <string>

#include "ResultsMerge.h"

namespace qel {

// Whether this build reads ROOT results files: only the build with the bundled
// ROOT subset does (its record layers read them); with an installed ROOT,
// qelmerge merges CSV parts only.
bool reads_root_results();

// Reads a ROOT results file as qelefficiency writes it (see
// format_results_root) into the rows its CSV would hold: for each efficiency
// (the TH1D "<name>_total" of the top directory, in the file's order) the whole
// array, then each flange directory "flange_NN" of the top directory, in its
// order, from "<name>_f<N>_total" and "<name>_f<N>_passed". Every slot, the
// underflow and overflow too, must hold a whole number from 0 to 2^53 (the
// largest a double holds exactly), passed at most total; both histograms of a
// block must have the same edges of their own, finite and increasing; every
// key must be one qelefficiency writes. The efficiencies' graphs and
// TEfficiency objects are not read: the merge recomputes them from the counts. Throws qel::Error
// naming the file and the object on the first fault, or, in a build that does not read ROOT files,
// saying so.
ResultsTable read_root_results(const std::string& path);

}  // namespace qel
