#pragma once

#include <string>
#include <vector>

#include "Histogram1D.h"
#include "Histogram2D.h"
#include "ObjectWriter.h"
#include "StreamerInfoRecord.h"

namespace root_writer {

// TEfficiency as ROOT 6 writes it: class version 2 over TNamed 1 and TAttLine,
// TAttFill and TAttMarker 2, with its two histograms as members.
constexpr int kTEfficiencyVersion = 2;

// TEfficiency's statistic options; Clopper-Pearson, the first, is ROOT's default.
constexpr int kStatisticClopperPearson = 0;

// An efficiency as a TEfficiency holds it: the passed and total histograms of
// the same bins, how its intervals are computed (frequentist, one statistic
// option, a confidence level), the beta prior a Bayesian option would take
// and the weight of each event.
struct EfficiencyObject {
  std::string name;
  // "title;x title;y title", as ROOT gives a TEfficiency's graph its axes.
  std::string title;
  Histogram1D passed;
  Histogram1D total;
  // A two-dimensional efficiency holds these TH2D instead.
  bool two_d = false;
  Histogram2D passed_2d;
  Histogram2D total_2d;
  int statistic_option = kStatisticClopperPearson;
  double confidence_level = 0;
  double beta_alpha = 1;
  double beta_beta = 1;
  double weight = 1;
};

// Streams `e` as a TEfficiency in place, as a record's top object: its
// histograms as TH1D objects (write_th1d's; TH2D, write_th2d's, when two_d), no bin-by-bin priors,
// an empty list of functions.
void write_tefficiency(ObjectWriter& w, const EfficiencyObject& e);

// The classes a TEfficiency streams beyond those of
// classes_of_histograms_and_graphs (its histograms, attributes, TNamed and
// TList): TEfficiency itself and the pair<double,double> of its bin priors.
std::vector<ClassSpec> classes_of_efficiencies();

}  // namespace root_writer
