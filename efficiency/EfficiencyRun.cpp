#include "EfficiencyRun.h"

#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ChainCommands.h"
#include "DetectorManager.h"
#include "EntryCount.h"
#include "InputList.h"
#include "LibraryMessageFilter.h"
#include "NumericBranchValue.h"
#include "ProgressDisplay.h"
#include "QelOptionManager.h"
#include "ReadingStatus.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"
#include "TChain.h"
#include "TString.h"
#include "TTreeReader.h"

namespace {

void report_loop_time(std::chrono::steady_clock::duration took, unsigned long entries) {
  const double ns =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  std::cerr << "qelefficiency: the loop took " << ns / 1e9 << " s for " << entries << " entries, "
            << (entries > 0 ? ns / static_cast<double>(entries) : 0.0) << " ns each" << std::endl;
}

}  // namespace

int RunEfficiency(int argc, char** argv) {
  QelOptionManager* options = QelOptionManager::getInstance(argc, argv);
  const std::string efficiency_file = options->EfficiencyFile;
  const std::string histograms_name = options->HistogramsCalibName;
  options->RunFlagA = true;
  options->RunFlagB = true;

  // --count answers from the input files alone, before any step of a run;
  // --check and --save-chain stop before the pass too.
  if (options->ListInputs)
    return list_input_files(options->InputFiles, options->TreeName, std::cout, std::cerr);
  if (options->CountEntries) {
    std::cout << count_entries(*options) << std::endl;
    return 0;
  }
  if (options->CheckOnly) return check_run(*options);
  if (!options->SaveChainFile.empty()) return save_chain(*options);

  if (options->IsDefault("Efficiency")) {
    std::cout << "Please use a valid Efficiency File" << std::endl;
    return 1;  // nothing was computed: not a success
  }

  // Kept until the process ends; held by a static so that it stays reachable.
  static QelL::DetectorManager* const detector = new QelL::DetectorManager();
  RootHistogramsCalib::getInstance(histograms_name);
  detector->ReadConfigurationFile(options->ConfigurationFile);
  detector->ReadEfficiencyFile(efficiency_file);
  detector->InitializeRootInput();
  TTreeReader* reader = RootInput::getInstance("configFile")->GetTreeReader();
  detector->SetTreeReader(reader);

  std::cout << std::endl << "///////// Starting Efficiency ///////// " << std::endl;
  TChain* chain = RootInput::getInstance("configFile")->GetChain();

  unsigned long total = entries_to_treat(static_cast<unsigned long>(chain->GetEntries()),
                                         options->EntryLimit, options->FirstEntry);
  std::cout << " Number of Event to be treated : " << total << " on chain "
            << TString(chain->GetName()) << std::endl;

  unsigned long treated = 0;
  unsigned long interval_count = 0;
  unsigned long refresh_count = 0;
  double mean_rate = 0.0;
  timeval interval_start{};
  timeval now{};
  gettimeofday(&interval_start, nullptr);
  // Trees counted as input files: the chain leaves out the files without entries.
  const RootInput& input = *RootInput::getInstance("configFile");
  int tree_number = 0;
  int tree_count = input.InputFileCount();

  const int entry_limit = QelOptionManager::getInstance(0, nullptr)->EntryLimit;
  detector->InitializeRootHistogramsEfficiency();
  // The detector lives on after the run, but its thread must end on every way
  // out of it: a failed pass would otherwise leave it running into the
  // program's exit, while the reader's workers it hands batches to are destroyed.
  struct ThreadStop {
    QelL::DetectorManager* detector;
    ~ThreadStop() { detector->StopThread(); }
  } const thread_stop{detector};

  // QEL_LOOP_TIMES asks how long the loop took per entry (for bench/run).
  const bool loop_times = std::getenv("QEL_LOOP_TIMES") != nullptr;
  const auto loop_start = std::chrono::steady_clock::now();
  try {
    // ROOT's own lines about a basket it cannot read: the pass reports it.
    const qel::LibraryMessageFilter filter;
    while (reader->Next()) {
      detector->FillHistogramsEfficiency();
      tree_number = input.InputFileOfTree(chain->GetTreeNumber()) + 1;
      ProgressDisplay(interval_start, now, treated, interval_count, total, mean_rate, refresh_count,
                      tree_number, tree_count);
      // A negative limit lets the reader alone end the loop.
      if (entry_limit >= 0 && treated >= total) break;
    }
  } catch (const qel::UnreadableValue& error) {
    throw qel::Error(input.PathOfTree(chain->GetTreeNumber()) + ": tree '" + chain->GetName() +
                     "': " + error.what());
  }
  if (loop_times) report_loop_time(std::chrono::steady_clock::now() - loop_start, treated);

  // A reader that ended early on an unreadable file, or before the entries
  // announced, leaves entries out: no results are written.
  qel::check_reading_finished(*reader, static_cast<std::uint64_t>(options->FirstEntry) + treated);
  qel::check_entries_treated(*reader, static_cast<std::uint64_t>(options->FirstEntry), treated,
                             total);
  detector->Efficiency();
  detector->WriteHistogramsEfficiency();
  detector->StopThread();

  tree_number = input.InputFileOfTree(chain->GetTreeNumber()) + 1;
  ProgressDisplay(interval_start, now, treated, interval_count, total, mean_rate, refresh_count,
                  tree_number, tree_count);

  RootInput::Destroy();
  RootOutput::Destroy();
  RootHistogramsCalib::Destroy();
  return 0;
}
