#pragma once

#include <string>
#include <vector>

#include "EfficiencyDefinitions.h"
#include "ResultsCsv.h"

namespace qel {

// True when `path` names a ROOT file (it ends in ".root"): results files so
// named are written as ROOT objects, others as CSV.
bool is_root_file_name(const std::string& path);

// The names of one block's objects: <name>_total, <name>_passed and
// <name>_eff for the whole array, <name>_f<flange>_... for a flange,
// <name>_f<flange>_c<crystal>_... for one of its crystals.
std::string results_object_name(const std::string& name, const std::string& flange,
                                const std::string& what, const std::string& crystal = "");
// The name of one block's TEfficiency: <name> for the whole array,
// <name>_f<flange> for a flange, <name>_f<flange>_c<crystal> for one of its
// crystals (its histograms are that name's _total and _passed, as ROOT names
// a TEfficiency's own).
std::string results_efficiency_name(const std::string& name, const std::string& flange,
                                    const std::string& crystal = "");
// The directory of a flange's objects, its crystals' too ("flange_03"); empty for "all".
std::string results_directory(const std::string& flange);

// What gives an entry's flange and crystal, named in the passed histograms'
// titles ("FullEnergy != 0 and Flange == 3 and Crystal == 2").
struct DetectorLabels {
  std::string flange = "Flange";
  std::string crystal;
};

// What the efficiency graph's title holds after "<label>: efficiency, " when
// its interval is not the default one, before the interval as describe()
// writes it: "FEP: efficiency, intervals jeffreys 0.9;Energy;efficiency".
// The default keeps "68.27 % Clopper-Pearson intervals".
inline const std::string kRootIntervalsTitle = "intervals ";

// The results as the bytes of a ROOT file named `file_name`: for each
// efficiency and each block (the whole array in the top directory, each flange
// in its own directory) a TH1D of the totals and one of the passed counts
// (every slot, the underflow and overflow too, over the results' own edges),
// and a TGraphAsymmErrors of the efficiency with its interval (the rows'),
// one point per bin with entries, and a TEfficiency
// holding both histograms, set to the same intervals: the statistic option of
// the rows' method at their level, a Bayesian one's prior and shortest flag,
// and a weighted block's use of weights. Two efficiencies whose objects
// would share a name in a directory are refused. `definitions` give the axis
// titles (an empty branch leaves its part of the titles out). Counts above
// 2^53 are rounded in a TH1D's doubles.
// Throws the error format_results_root gives when two objects would share a
// name in one directory, for the blocks of `definitions` with the flanges
// `flanges` (and their crystals with `crystals`): so that a run is refused
// before its pass rather than after it.
void check_results_object_names(const std::vector<EfficiencyDefinition>& definitions,
                                const std::vector<int>& flanges, bool crystals,
                                const std::string& file_name);

// The graph's points sit at the mean x of their bins' entries (the rows'
// x_mean), x errors reaching to the bin's edges, so that a line source's
// efficiency stands at the line's x; with `bin_centres`, or for a row without
// a mean, at the bin's centre.
std::string format_results_root(const std::vector<ResultRow>& rows,
                                const std::vector<EfficiencyDefinition>& definitions,
                                const std::string& file_name, const DetectorLabels& labels = {},
                                bool bin_centres = false);

}  // namespace qel
