#pragma once

#include "RunSettings.h"

// The settings of the run, taken from the command line. One instance per
// process; its fields and IsDefault come from qel::RunSettings.
class QelOptionManager : public qel::RunSettings {
 public:
  // The first call parses the command line (see settings_from_command_line:
  // --help, --version and a bad command line throw command_line::Exit); later
  // calls return the same instance and ignore their arguments.
  static QelOptionManager* getInstance(int argc = 0, char** argv = nullptr);
  static void Destroy();

 private:
  explicit QelOptionManager(qel::RunSettings settings) : qel::RunSettings(std::move(settings)) {}
};
