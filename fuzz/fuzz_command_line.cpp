// qelefficiency's command line: the input split at NUL bytes gives the
// arguments after the program's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Errors.h"
#include "ProgramOutcome.h"
#include "SettingsCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  if (!text.empty()) {
    for (std::size_t start = 0;;) {
      const std::size_t stop = text.find('\0', start);
      words.push_back(text.substr(start, stop - start));
      if (stop == std::string::npos) break;
      start = stop + 1;
    }
  }

  try {
    qel::settings_from_command_line(words);
  } catch (const command_line::Exit&) {
  } catch (const qel::Error&) {
    // A refusal that looks at the files named (an input pattern that matches
    // nothing, -O naming an input): a message, as a bad command line is.
  }
  return 0;
}
