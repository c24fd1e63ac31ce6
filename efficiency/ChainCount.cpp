#include "ChainCount.h"

#include <TChain.h>

#include "Errors.h"
#include "InputFiles.h"

std::uint64_t count_chain_entries(const std::vector<std::string>& files, const std::string& tree) {
  // The same checks, and messages, as the run's own opening of the chain.
  std::uint64_t entries = 0;
  for (const auto& path : qel::expand_input_files(files))
    entries += static_cast<std::uint64_t>(qel::connect_input_file(path, tree)->GetEntries());
  return entries;
}
