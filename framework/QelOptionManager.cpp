/*
 * Parses the command line only when ProcessInstance holds no instance, so a getInstance after
 * Destroy() parses the arguments it is given.
 */
#include "QelOptionManager.h"

#include "CommandLineAnswers.h"
#include "ProcessInstance.h"
#include "SettingsCommandLine.h"

QelOptionManager* QelOptionManager::getInstance(int argc, char** argv) {
  return qel::ProcessInstance<QelOptionManager>::get([&] {
    return new QelOptionManager(
        qel::settings_from_command_line(command_line::words_of(argc, argv)));
  });
}

void QelOptionManager::Destroy() {
  qel::ProcessInstance<QelOptionManager>::release();
}
