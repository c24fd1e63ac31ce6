// The efficiency run without its progress line: the same framework calls over the
// same chain as qelefficiency, with a bare reader loop. Compared with qelefficiency,
// it shows what the driver and its progress line add to the run.
#include <exception>
#include <iostream>

#include "DetectorManager.h"
#include "Errors.h"
#include "QelOptionManager.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"
#include "TTreeReader.h"

namespace {

int run(int argc, char** argv) {
  QelOptionManager* options = QelOptionManager::getInstance(argc, argv);
  if (options->IsDefault("Efficiency")) {
    std::cerr << "bare_loop: give an efficiency file with -E" << std::endl;
    return 1;
  }
  QelL::DetectorManager detector;
  RootHistogramsCalib::getInstance(options->HistogramsCalibName);
  detector.ReadConfigurationFile(options->ConfigurationFile);
  detector.ReadEfficiencyFile(options->EfficiencyFile);
  detector.InitializeRootInput();
  TTreeReader* reader = RootInput::getInstance("configFile")->GetTreeReader();
  detector.SetTreeReader(reader);
  detector.InitializeRootHistogramsEfficiency();

  while (reader->Next()) detector.FillHistogramsEfficiency();

  detector.Efficiency();
  detector.WriteHistogramsEfficiency();
  RootInput::Destroy();
  RootOutput::Destroy();
  RootHistogramsCalib::Destroy();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const qel::CommandLineExit& exit) {
    (exit.exit_status() == 0 ? std::cout : std::cerr) << exit.text() << std::flush;
    return exit.exit_status();
  } catch (const std::exception& error) {
    std::cerr << "bare_loop: " << error.what() << std::endl;
    return 1;
  }
}
