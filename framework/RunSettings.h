#pragma once

#include <map>
#include <string>
#include <vector>

namespace qel {

// The settings of an efficiency pass. QelOptionManager holds the process's
// settings, taken from the command line; a test or a tool may fill its own and
// hand them to a detector manager.
struct RunSettings {
  // True when the option of that name was not given on the command line. The
  // names: "Detector", "Efficiency", "Input", "Tree", "Output", "Histograms",
  // "Limit", "First", "Count", "RootOutput". An unknown name throws qel::Error.
  bool IsDefault(const char* option) const;

  std::string ConfigurationFile;  // -D; empty: no detector list
  std::string EfficiencyFile;     // -E
  std::string HistogramsCalibName = "Efficiency";
  std::string TreeName = "SimulatedTree";
  std::string OutputFile = "efficiency.csv";  // CSV, or ROOT objects when it ends in .root
  std::string RootOutputFile;  // --root-output: the results as ROOT objects too; empty: none
  std::vector<std::string> InputFiles;  // -I, in chain order
  int EntryLimit = -1;
  int FirstEntry = 0;
  // --count: print the number of entries of the input chain and stop, without
  // reading the detector or efficiency files.
  bool CountEntries = false;
  // --allow-repeated-input: an input file may be given more than once.
  bool AllowRepeatedInput = false;
  // Set to true by the driver before anything else; no setting of this
  // framework depends on them.
  bool RunFlagA = false;
  bool RunFlagB = false;

  // How many times each option was given, by IsDefault's names; an option
  // never given has no entry.
  std::map<std::string, std::size_t> GivenCount;
};

}  // namespace qel
