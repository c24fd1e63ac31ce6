#pragma once

#include <string>
#include <vector>

#include "ObjectWriter.h"

namespace root_writer {

// A two-dimensional histogram of doubles, as a TH2D holds it.
struct Histogram2D {
  std::string name;
  std::string title;
  std::string x_title;
  std::string y_title;
  // Each axis's edges, bins + 1 of them, increasing, stored as the axis's own.
  std::vector<double> x_edges;
  std::vector<double> y_edges;
  // (x bins + 2) × (y bins + 2) cells, x's slot varying fastest (cell =
  // x slot + (x bins + 2) × y slot, slot 0 the underflow), as ROOT numbers them.
  std::vector<double> contents;
  // The sums of squared weights of the same cells; empty for unit weights.
  std::vector<double> sumw2;
};

// Streams `h` as a TH2D (version 4 over TH2 5 and TArrayD 1; its TH1 part as
// write_th1d's) in place, as a record's top object, with the statistics of
// unit-weight fills over the cells inside both ranges, as write_th1d's.
void write_th2d(ObjectWriter& w, const Histogram2D& h);

}  // namespace root_writer
