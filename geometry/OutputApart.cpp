/*
 * Compares the results file with the run's inputs. The output's status is taken once, then each
 * named input is held against it, and the first match throws.
 */
#include "OutputApart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ProgramError.h"

namespace {

// The status of `path` (of standard input's file when `standard_input`), when
// it is a regular file.
bool regular_file(const std::string& path, bool standard_input, struct stat& status) {
  // stat follows symbolic links, so a link yields its target's inode; standard input has no path,
  // so its descriptor is asked.
  const int got = standard_input ? fstat(STDIN_FILENO, &status) : stat(path.c_str(), &status);
  return got == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void check_output_apart(const GeometrySettings& settings) {
  struct stat output {};
  // An output that does not exist yet fails stat and ends the check here.
  if (settings.output.empty() || !regular_file(settings.output, false, output)) return;
  struct Read {
    const char* option;
    const std::string& path;
    bool standard_input;
  };
  const Read read[] = {{"--hits", settings.hits, settings.hits == "-"},
                       {"--table", settings.table, false}};
  for (const auto& [option, path, standard_input] : read) {
    struct stat status {};
    if (path.empty() || !regular_file(path, standard_input, status)) continue;
    // Inode numbers are unique only within one device, so both must match.
    if (status.st_dev != output.st_dev || status.st_ino != output.st_ino) continue;
    const std::string named = standard_input ? std::string("--hits - (standard input)")
                                             : std::string(option) + " '" + path + "'";
    throw exogam::Error(settings.output + ": -O names the same file as " + named +
                        ": the results would replace it; name another results file");
  }
}
