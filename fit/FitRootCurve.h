#pragma once

#include <string>

#include "FitOutputs.h"

namespace fit {

// The --curve grid as a ROOT file of one TGraphAsymmErrors, written by our own
// writer: the curve's points with the band as their y errors, named after the
// block as qelefficiency names its graphs ("FullEnergyVsEnergy_fit",
// "FullEnergyVsEnergy_f3_fit"). `file_name` is the name the file records.
std::string curve_root(const FitRecord& fit, int points, const std::string& file_name);

}  // namespace fit
