#pragma once

#include <string>
#include <vector>

#include "ObjectWriter.h"

namespace root_writer {

// A one-dimensional histogram of doubles, as a TH1D holds it.
struct Histogram1D {
  std::string name;
  std::string title;
  std::string x_title;
  std::string y_title;
  // The bins' edges, bins + 1 of them, increasing. They are stored as the
  // axis's own edges, so a reader finds exactly these, not edges it works out
  // from the range.
  std::vector<double> edges;
  // bins + 2 values: the underflow, the bins, the overflow.
  std::vector<double> contents;
  // The sums of squared weights of the same slots, as ROOT keeps them (fSumw2)
  // for weighted fills; empty for unit weights.
  std::vector<double> sumw2;
};

// Streams `h` as a TH1D (version 1, over TH1 version 3, TAxis 6, TAttAxis 4)
// in place, as a record's top object: the statistics of unit-weight fills
// (entries over every slot, sums over the bins at their centres) and, when `h`
// has them, the sums of squared weights (fSumw2, their sum over the bins in
// fTsumw2); without them the errors are the square roots of the contents.
void write_th1d(ObjectWriter& w, const Histogram1D& h);

// What a TH1 records of its fills: entries, and the sums of weights, of squared
// weights and of weight times x and x squared over the bins.
struct FillSums {
  double entries = 0, sum = 0, sum_w2 = 0, sum_x = 0, sum_x2 = 0;
};

// One axis of a TH1: its title and edges; no edges: one bin over [0, 1), as
// the axes a histogram does not use.
struct AxisEdges {
  const std::string& title;
  const std::vector<double>& edges;
};

// Streams `values` as a TArrayD's content: its size, then each value.
void array_d(ByteBuffer& out, const std::vector<double>& values);

// Streams the TH1 part of a histogram of `cells` cells (under- and overflows
// included) over the axes x and y, the z axis unused, with `sums` and the
// squared weights per cell `sumw2` (empty for unit weights).
void write_th1_part(ObjectWriter& w, const std::string& name, const std::string& title, int cells,
                    const AxisEdges& x, const AxisEdges& y, const FillSums& sums,
                    const std::vector<double>& sumw2);

}  // namespace root_writer
