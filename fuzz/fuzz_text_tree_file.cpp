// A text tree or Geant4 CSV ntuple read from a file, as TChain reads it: the
// LineReader's buffer refills and growth, then the description or header and
// every row. The input is written to one file in a memory-backed folder made once
// per process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::ScratchFile scratch("tree.txt");
  const std::string& path = scratch.write(data, size);
  // A small buffer makes rows straddle refills and long lines grow it.
  qel_root_subset::TextTreeFile file(16);
  try {
    // A CSV ntuple in this file answers to its title.
    const bool csv = file.open(path) && file.format().is_csv();
    file.open_tree(path, csv ? file.title() : "T");
    std::vector<qel_root_subset::Slot> values(file.branches().size());
    while (file.read_entry(values.data())) {
    }
  } catch (const qel_root_subset::TextTreeError&) {
  }
  return 0;
}
