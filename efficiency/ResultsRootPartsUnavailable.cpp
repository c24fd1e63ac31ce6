// The build with an installed ROOT: its reader of ROOT files is ROOT itself,
// which qelmerge does not link, so ROOT results files are refused by name.
#include "Errors.h"
#include "ResultsRootParts.h"

namespace qel {

bool reads_root_results() {
  return false;
}

ResultsTable read_root_results(const std::string& path) {
  throw Error(path +
              ": a ROOT results file; this build (with an installed ROOT) merges CSV "
              "parts only: merge the CSV results, or build without ROOT");
}

}  // namespace qel
