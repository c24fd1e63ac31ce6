#pragma once

#include <vector>

#include "EfficiencyModel.h"
#include "FitBins.h"

namespace fit {

// Parameters to start the likelihood fit from, at which every bin's eps lies
// inside (0, 1): for loglog, a weighted least-squares fit of ln of the
// observed efficiencies; for radware, each polynomial fitted the same way to
// the points on its side of the highest one, with G = 10.
std::vector<double> start_values(const EfficiencyModel& model, const std::vector<FitBin>& bins);

}  // namespace fit
