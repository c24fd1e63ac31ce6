#pragma once

#include <map>
#include <string>
#include <vector>

#include "ChainRecord.h"
#include "IntervalMethod.h"

namespace qel {

// The settings of an efficiency pass. QelOptionManager holds the process's
// settings, taken from the command line; a test or a tool may fill its own and
// hand them to a detector manager.
struct RunSettings {
  // True when the option of that name was not given on the command line. The
  // names: "Detector", "Efficiency", "Input", "Tree", "Output", "Histograms",
  // "Limit", "First", "Count", "RootOutput", "Chain", "SaveChain", "Check", "List",
  // "Flange", "Crystal", "Interval", "Level". An
  // unknown name throws qel::Error.
  bool IsDefault(const char* option) const;

  std::string ConfigurationFile;  // -D; empty: no detector list
  std::string EfficiencyFile;     // -E
  std::string HistogramsCalibName = "Efficiency";
  std::string TreeName = "SimulatedTree";
  std::string OutputFile = "efficiency.csv";  // CSV, or ROOT objects when it ends in .root
  std::string RootOutputFile;  // --root-output: the results as ROOT objects too; empty: none
  // --bin-centres: the ROOT graphs' points at the bins' centres, not at their
  // entries' mean x.
  bool BinCentres = false;
  std::vector<std::string> InputFiles;  // -I, in chain order
  // --flange: the branch, or the expression of branches, whose value is an
  // entry's flange (1 to 18).
  std::string FlangeSource = "Flange";
  // --crystal: the branch or expression whose value (0 to 3) splits each
  // listed flange's results per crystal; empty: no crystal blocks.
  std::string CrystalSource;
  int EntryLimit = -1;
  int FirstEntry = 0;
  // --count: print the number of entries of the input chain and stop, without
  // reading the detector or efficiency files.
  bool CountEntries = false;
  // --chain: the chain record whose files are the input (instead of -I), read
  // when the command line is; empty: none.
  std::string ChainFile;
  ChainFacts FrozenChain;
  // --save-chain: write the chain record of the input to this file and stop.
  std::string SaveChainFile;
  // --check: check the settings, the inputs and the results file, as a run
  // does before its pass, and stop without counting.
  bool CheckOnly = false;
  // --list: print the trees and branches of each input file and stop.
  bool ListInputs = false;
  // --interval and --level: the interval of every efficiency whose definition
  // does not choose its own (interval=, level=).
  IntervalChoice Interval;
  // --allow-repeated-input: an input file may be given more than once.
  bool AllowRepeatedInput = false;
  // Set to true by the driver before anything else; no setting of this
  // framework depends on them.
  bool RunFlagA = false;
  bool RunFlagB = false;

  // How many times each option was given, by IsDefault's names; an option
  // never given has no entry.
  std::map<std::string, std::size_t> GivenCount;

  // Whether the run counts a slice of the chain (--first or --limit given),
  // whose results get a slice record beside them.
  bool IsSlice() const { return GivenCount.count("First") > 0 || GivenCount.count("Limit") > 0; }
  // The input files in chain order: the chain record's, or -I's with their
  // patterns expanded.
  std::vector<std::string> InputPaths() const;
};

}  // namespace qel
