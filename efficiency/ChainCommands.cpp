#include "ChainCommands.h"

#include <iostream>
#include <memory>

#include "AtomicFile.h"
#include "ChainCount.h"
#include "ChainRecord.h"
#include "DetectorManager.h"
#include "QelOptionManager.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"

namespace {

// The chain of the input, each file connected and identified (and checked
// against the --chain record); no branch is looked at.
qel::ChainFacts open_chain(const QelOptionManager& options) {
  RootInput input;
  if (!options.ChainFile.empty()) input.FreezeChain(options.FrozenChain, options.ChainFile);
  input.Open(options.InputFiles, options.TreeName, 0, {});
  return input.Chain();
}

}  // namespace

std::uint64_t count_entries(const QelOptionManager& options) {
  if (options.ChainFile.empty()) return count_chain_entries(options.InputFiles, options.TreeName);
  return open_chain(options).entries;
}

int save_chain(const QelOptionManager& options) {
  // Created before the inputs are read, so that a record that cannot be
  // written (a missing folder, a name too long) is found before they are counted.
  qel::PendingFile record(options.SaveChainFile);
  record.replace(qel::chain_record_text(open_chain(options)));
  return 0;
}

int check_run(const QelOptionManager& options) {
  std::unique_ptr<qel::PendingFile> record;
  if (!options.SaveChainFile.empty())
    record = std::make_unique<qel::PendingFile>(options.SaveChainFile);
  auto detector = std::make_unique<QelL::DetectorManager>();
  RootHistogramsCalib::getInstance(options.HistogramsCalibName);
  detector->ReadConfigurationFile(options.ConfigurationFile);
  detector->ReadEfficiencyFile(options.EfficiencyFile);
  detector->InitializeRootInput();
  RootInput* input = RootInput::getInstance();
  detector->SetTreeReader(input->GetTreeReader());
  detector->InitializeRootHistogramsEfficiency();
  const qel::ChainFacts chain = input->Chain();
  const std::size_t efficiencies = detector->EfficiencyCount();
  const std::size_t flanges = detector->FlangeCount();
  // The reader's values go before the reader; the results files' temporary
  // files go too: a check writes no results.
  detector.reset();
  RootOutput::Destroy();
  RootInput::Destroy();
  RootHistogramsCalib::Destroy();
  if (record) record->replace(qel::chain_record_text(chain));
  std::cout << "qelefficiency: check passed: " << chain.entries
            << (chain.entries == 1 ? " entry in " : " entries in ") << chain.inputs.size()
            << (chain.inputs.size() == 1 ? " file, " : " files, ") << efficiencies
            << (efficiencies == 1 ? " efficiency, " : " efficiencies, ") << flanges
            << (flanges == 1 ? " flange" : " flanges") << std::endl;
  return 0;
}
