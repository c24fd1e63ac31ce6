#include "RunSettings.h"

#include "Errors.h"
#include "SettingsCommandLine.h"

namespace qel {

bool RunSettings::IsDefault(const char* option) const {
  if (!is_option_name(option))
    throw Error(std::string("IsDefault: unknown option name '") + option + "'");
  return GivenCount.count(option) == 0;
}

}  // namespace qel
