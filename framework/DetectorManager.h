#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EfficiencyDefinitions.h"
#include "ResultsCsv.h"

class TTreeReader;

namespace QelL {

// Runs the efficiency pass: reads the detector configuration and the efficiency
// definitions, sets up the input, counts the entries into the efficiency
// histograms and writes the results. Every failure is thrown as qel::Error;
// nothing is printed.
class DetectorManager {
 public:
  DetectorManager();
  ~DetectorManager();

  // An empty name means no detector list: whole-array results only.
  void ReadConfigurationFile(std::string path);
  void ReadEfficiencyFile(std::string path);
  // Builds RootInput's chain and reader from the option manager's settings and
  // checks every input file. Per-flange results need an int branch Flange in
  // every input file with entries; without it the results are whole-array only.
  void InitializeRootInput();
  void SetTreeReader(TTreeReader* reader);
  // Creates the histograms (in RootHistogramsCalib's set) and the reader's
  // values; call it before the reader loads its first entry.
  void InitializeRootHistogramsEfficiency();
  // Counts the entry on which the reader stands.
  void FillHistogramsEfficiency();
  void Efficiency();
  // Writes the results to the option manager's output file, through RootOutput.
  void WriteHistogramsEfficiency();
  // This framework runs no thread of its own: there is nothing to stop.
  void StopThread() {}

 private:
  struct Values;

  std::map<int, double> detectors_;  // flange -> distance in mm
  std::vector<qel::EfficiencyDefinition> definitions_;
  bool flange_branch_ = false;
  TTreeReader* reader_ = nullptr;
  std::unique_ptr<Values> values_;  // the reader's values, bound to the histograms
  std::vector<qel::ResultRow> results_;
  bool computed_ = false;
};

}  // namespace QelL
