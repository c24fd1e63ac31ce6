#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DetectorConfiguration.h"
#include "EfficiencyDefinitions.h"
#include "EntryPlace.h"
#include "InputWarnings.h"
#include "NumericType.h"
#include "ResultsCsv.h"

class RootHistogramsCalib;
class RootInput;
class RootOutput;
class TTreeReader;

namespace qel {
class NumericBranchValue;
struct RefusedWeight;
struct RunSettings;
}  // namespace qel

namespace QelL {

// Runs the efficiency pass: reads the detector configuration and the efficiency
// definitions, sets up the input, counts the entries into the efficiency
// histograms and writes the results. Every failure is thrown as qel::Error;
// nothing is printed but the warnings (of InitializeRootInput and Efficiency).
class DetectorManager {
 public:
  // Works with the framework's singletons: the settings of QelOptionManager,
  // RootInput, RootOutput (of the settings' output file) and
  // RootHistogramsCalib, each reached when first needed, since the driver
  // names the histogram set after it creates the manager.
  DetectorManager();
  // Works with these, which must outlive the manager; touches no singleton.
  DetectorManager(const qel::RunSettings& settings, RootInput& input, RootOutput& output,
                  RootHistogramsCalib& histograms);
  ~DetectorManager();
  DetectorManager(const DetectorManager&) = delete;
  DetectorManager& operator=(const DetectorManager&) = delete;

  // A whole pass with the steps below in the driver's order, without the
  // progress line: reads the settings' detector and efficiency files, sets up
  // the input, counts every entry from the settings' first entry to the end
  // (the entry limit is the driver's), computes and writes the results.
  // Returns the number of entries counted; throws as the steps do.
  std::uint64_t RunPass();

  // An empty name means no detector list: whole-array results only.
  void ReadConfigurationFile(std::string path);
  void ReadEfficiencyFile(std::string path);
  // Creates the results file's temporary file (RootOutput::Open), then builds
  // the input's chain and reader from the settings and
  // checks every input file. Per-flange results need the settings' flange: an
  // integer branch (Flange by default) in every input file with entries, or an
  // expression whose branches every such file holds; when a detector list is
  // given and a file lacks the branch, the results are whole-array only and
  // one warning line saying so goes to the warning stream. A crystal setting
  // must be readable in every such file.
  void InitializeRootInput();
  // Where the warnings go; standard error unless set.
  void SetWarningStream(std::ostream& out) { warnings_ = &out; }
  void SetTreeReader(TTreeReader* reader);
  // Creates the histograms (in the histogram set) and the reader's
  // values; call it before the reader loads its first entry.
  void InitializeRootHistogramsEfficiency();
  // Counts the entry on which the reader stands.
  void FillHistogramsEfficiency();
  // Computes the results, after checking that the reader did not fail, and
  // warns (one line each) about an efficiency whose entries fall mostly outside
  // its range, and about passed entries whose Flange value the detector list
  // does not list.
  void Efficiency();
  // Writes the results to the output's file: CSV, or ROOT objects when its
  // name ends in .root; and as ROOT objects to the settings' RootOutputFile
  // when one is given. A slice run (--first or --limit given) writes a slice
  // record beside each results file (<file>.slice: the chain, the
  // definitions, the range counted); any other run removes a stale one there.
  // All of them are installed together or none.
  void WriteHistogramsEfficiency();
  // What InitializeRootInput found: the efficiencies defined, and the flanges
  // that get results of their own (none when the input lacks Flange).
  std::size_t EfficiencyCount() const { return definitions_.size(); }
  std::size_t FlangeCount() const { return flange_branch_ ? detectors_.size() : 0; }
  // Ends the thread that counts the entries in bulk (the bundled reader's
  // build); call it after WriteHistogramsEfficiency, and when the pass fails.
  // Nothing to stop otherwise; a second call does nothing.
  void StopThread();

 private:
  struct Values;
  // Fills the efficiencies without an expression into the blocks of `place`;
  // whether any of them passed.
  bool FillPlain(const qel::EntryPlace& place);
  // FillHistogramsEfficiency's way when an efficiency has an expression.
  void FillWithExpressions();
  // Sets up the count in bulk, when the build's reader offers blocks of
  // entries and QEL_FILL_PER_ENTRY does not ask for the count per entry;
  // whether it did.
  bool CountInBulk(const std::vector<int>& flanges, bool crystals);
  // The reader value of `branch`, made on first use.
  qel::NumericBranchValue* ValueOf(const std::string& branch);
  // Stops the pass at an entry whose weight is not accepted, naming its file
  // and entry.
  [[noreturn]] void RefuseWeight(const qel::RefusedWeight& refused);

  const qel::RunSettings& settings();
  RootInput& input();
  RootOutput& output();
  RootHistogramsCalib& histograms();

  // Null until first needed in the driver's manager: then the singletons.
  const qel::RunSettings* settings_ = nullptr;
  RootInput* input_ = nullptr;
  RootOutput* output_ = nullptr;
  RootHistogramsCalib* histograms_ = nullptr;

  std::map<int, double> detectors_;  // flange -> distance in mm (recorded, unused)
  std::string detector_file_;
  std::vector<qel::EfficiencyDefinition> definitions_;
  std::map<std::string, qel::NumericType> branch_types_;  // of the input, by branch
  bool flange_branch_ = false;
  std::ostream* warnings_;
  TTreeReader* reader_ = nullptr;
  std::unique_ptr<Values> values_;  // the reader's values, bound to the histograms
  // The flanges (and crystals) with blocks of results, and the values of
  // passed entries outside them.
  qel::EntryPlaces places_;
  std::vector<qel::ResultRow> results_;
  bool computed_ = false;
  // For the slice records: the settings files' hashes and the entries counted.
  std::string definitions_hash_;
  std::string detectors_hash_;
  std::uint64_t filled_ = 0;
  std::vector<std::string> recorded_;  // results files that get a record
};

}  // namespace QelL
