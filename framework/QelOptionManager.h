#pragma once

#include <set>
#include <string>
#include <vector>

// The settings of a run, taken from the command line. One instance per process.
class QelOptionManager {
 public:
  // The first call parses the command line; later calls return the same instance
  // and ignore their arguments. --help and --version throw qel::CommandLineExit
  // with status 0 and the text for standard output; a bad command line throws it
  // with status 2 and a message for standard error. A results file that is one
  // of the files read, or an input file given twice (without
  // --allow-repeated-input), throws qel::Error before any file is read.
  static QelOptionManager* getInstance(int argc = 0, char** argv = nullptr);
  static void Destroy();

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
  // Set by the driver; they select nothing in this framework.
  bool RunFlagA = false;
  bool RunFlagB = false;

 private:
  QelOptionManager() = default;
  void Parse(int argc, char** argv);

  std::set<std::string> given_;
  static QelOptionManager* instance_;
};
