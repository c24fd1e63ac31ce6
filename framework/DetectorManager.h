#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EfficiencyDefinitions.h"
#include "NumericType.h"
#include "ResultsCsv.h"

class TTreeReader;

namespace QelL {

// Runs the efficiency pass: reads the detector configuration and the efficiency
// definitions, sets up the input, counts the entries into the efficiency
// histograms and writes the results. Every failure is thrown as qel::Error;
// the one thing printed is the warning of InitializeRootInput.
class DetectorManager {
 public:
  DetectorManager();
  ~DetectorManager();

  // An empty name means no detector list: whole-array results only.
  void ReadConfigurationFile(std::string path);
  void ReadEfficiencyFile(std::string path);
  // Creates the results file's temporary file (RootOutput::Open), then builds
  // RootInput's chain and reader from the option manager's settings and
  // checks every input file. Per-flange results need an integer branch Flange in
  // every input file with entries; when a detector list is given and a file
  // lacks it, the results are whole-array only and one warning line saying so
  // goes to the warning stream.
  void InitializeRootInput();
  // Where InitializeRootInput's warning goes; standard error unless set.
  void SetWarningStream(std::ostream& out) { warnings_ = &out; }
  void SetTreeReader(TTreeReader* reader);
  // Creates the histograms (in RootHistogramsCalib's set) and the reader's
  // values; call it before the reader loads its first entry.
  void InitializeRootHistogramsEfficiency();
  // Counts the entry on which the reader stands.
  void FillHistogramsEfficiency();
  void Efficiency();
  // Writes the results to the option manager's output file, through RootOutput:
  // CSV, or ROOT objects when its name ends in .root; and as ROOT objects to
  // the --root-output file when one is given.
  void WriteHistogramsEfficiency();
  // This framework runs no thread of its own: there is nothing to stop.
  void StopThread() {}

 private:
  struct Values;

  std::map<int, double> detectors_;  // flange -> distance in mm
  std::string detector_file_;
  std::vector<qel::EfficiencyDefinition> definitions_;
  std::map<std::string, qel::NumericType> branch_types_;  // of the input, by branch
  bool flange_branch_ = false;
  std::ostream* warnings_;
  TTreeReader* reader_ = nullptr;
  std::unique_ptr<Values> values_;  // the reader's values, bound to the histograms
  std::vector<qel::ResultRow> results_;
  bool computed_ = false;
};

}  // namespace QelL
