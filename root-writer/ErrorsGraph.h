#pragma once

#include <string>
#include <vector>

#include "ObjectWriter.h"

namespace root_writer {

// Points with asymmetric errors, as a TGraphAsymmErrors holds them; every
// vector has one value per point.
struct ErrorsGraph {
  std::string name;
  // The title; "title;x title;y title" also names the axes a drawing gets.
  std::string title;
  std::vector<double> x, y;
  std::vector<double> x_low, x_high;  // distances from x down and up
  std::vector<double> y_low, y_high;
};

// Streams `g` as a TGraphAsymmErrors (version 3, over TGraph version 4) in
// place, as a record's top object, with an empty list of functions and no
// histogram of its own.
void write_tgraph_asymm_errors(ObjectWriter& w, const ErrorsGraph& g);

}  // namespace root_writer
