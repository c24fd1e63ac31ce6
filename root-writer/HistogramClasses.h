#pragma once

#include <vector>

#include "StreamerInfoRecord.h"

namespace root_writer {

// The class versions Histogram1D.cpp and ErrorsGraph.cpp write.
constexpr int kTH1DVersion = 1, kTH1Version = 3, kTAxisVersion = 6, kTAttAxisVersion = 4,
              kHistogramAttributeVersion = 1, kTGraphAsymmErrorsVersion = 3, kTGraphVersion = 4;

// The class versions Histogram2D.cpp writes over Histogram1D.cpp's TH1 part.
constexpr int kTH2DVersion = 4, kTH2Version = 5;

// The fMinimum and fMaximum both write: unset, chosen when the object is drawn.
constexpr double kUnsetRange = -1111;

// Every class a file of TH1D histograms and TGraphAsymmErrors graphs streams:
// the histogram (TH1D, TH1, TAxis, TAttAxis, TArrayD, TArray and the
// attribute classes at the versions TH1 names), the graph (TGraphAsymmErrors,
// TGraph, the attribute classes at theirs), TNamed, TObject and the
// collections.
std::vector<ClassSpec> classes_of_histograms_and_graphs();
// The classes a TH2D streams beyond those: TH2D and TH2.
std::vector<ClassSpec> classes_of_2d_histograms();

}  // namespace root_writer
