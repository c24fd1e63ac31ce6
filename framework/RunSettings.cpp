/*
 * Answers two questions about filled settings: whether an option was given, judged by GivenCount,
 * and which files are the input, FrozenChain's when ChainFile is set, otherwise InputFiles
 * expanded.
 */
#include "RunSettings.h"

#include "Errors.h"
#include "InputFiles.h"
#include "SettingsCommandLine.h"

namespace qel {

bool RunSettings::IsDefault(const char* option) const {
  if (!is_option_name(option))
    throw Error(std::string("IsDefault: unknown option name '") + option + "'");
  return GivenCount.count(option) == 0;
}

std::vector<std::string> RunSettings::InputPaths() const {
  if (ChainFile.empty()) return expand_input_files(InputFiles);
  std::vector<std::string> paths;
  for (const auto& input : FrozenChain.inputs) paths.push_back(input.path);
  return paths;
}

}  // namespace qel
