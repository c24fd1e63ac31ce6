#include "ChainCount.h"

#include <TChain.h>

#include "Errors.h"
#include "InputFiles.h"

std::uint64_t count_chain_entries(const std::vector<std::string>& files, const std::string& tree) {
  // The same checks, and messages, as the run's own opening of the chain.
  long long entries = 0;
  for (const auto& path : qel::expand_input_files(files))
    entries =
        qel::add_chain_entries(entries, qel::connect_input_file(path, tree)->GetEntries(), path);
  return static_cast<std::uint64_t>(entries);
}
