#pragma once

#include <cstdint>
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

// TEfficiency's statistic options, numbered as ROOT's public enum
// TEfficiency::EStatOption lists them (kFCP, kFNormal, kFWilson, kFAC, kFFC,
// kBJeffrey, kBUniform, kBBayesian, kMidP); Clopper-Pearson, the first, is
// ROOT's default and the only one also seen in a file ROOT wrote.
constexpr int kStatisticClopperPearson = 0;
constexpr int kStatisticNormal = 1;
constexpr int kStatisticWilson = 2;
constexpr int kStatisticAgrestiCoull = 3;
constexpr int kStatisticFeldmanCousins = 4;
constexpr int kStatisticJeffreys = 5;
constexpr int kStatisticUniform = 6;
constexpr int kStatisticBayesian = 7;
constexpr int kStatisticMidP = 8;

// TEfficiency's status bits, from ROOT's public enum TEfficiency::EStatusBits
// (kIsBayesian = BIT(14), kPosteriorMode = BIT(15), kShortestInterval =
// BIT(16), kUseBinPrior = BIT(17), kUseWeights = BIT(18)): ROOT keeps there
// what SetStatisticOption, SetPosteriorMode and SetUseWeightedEvents set. The
// file ROOT wrote bears out kUseBinPrior's place (see EfficiencyObject.cpp).
constexpr std::uint32_t kEfficiencyBayesian = 1u << 14;
constexpr std::uint32_t kEfficiencyShortest = 1u << 16;
constexpr std::uint32_t kEfficiencyWeighted = 1u << 18;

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
  // kEfficiency* bits, set beside TObject's own.
  std::uint32_t status_bits = 0;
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
