#pragma once

#include <string>

#include "ResultsMerge.h"

namespace qel {

// Reads a ROOT results file as qelefficiency writes it (see
// format_results_root) into the rows its CSV would hold: for each efficiency
// (the TH1D "<name>_total" of the top directory, in the file's order) the whole
// array, then each flange directory "flange_NN" of the top directory, in its
// order, from "<name>_f<N>_total" and "<name>_f<N>_passed". Every slot, the
// underflow and overflow too, must hold a whole number from 0 to 2^53 (the
// largest a double holds exactly), passed at most total; both histograms of a
// block must have the same edges of their own, finite and increasing; every
// key must be one qelefficiency writes. The efficiencies' graphs (but for the
// interval their titles name) and TEfficiency objects are not read: the merge
// recomputes them from the counts. Throws qel::Error naming the file and the
// object on the first fault. Read through the record layers of ROOT files,
// which every build has, with or without an installed ROOT.
ResultsTable read_root_results(const std::string& path);

}  // namespace qel
