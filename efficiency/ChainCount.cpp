#include "ChainCount.h"

#include <TChain.h>

#include <stdexcept>

#include "Errors.h"
#include "InputFiles.h"

std::uint64_t count_chain_entries(const std::vector<std::string>& files, const std::string& tree) {
  std::uint64_t entries = 0;
  try {
    for (const auto& path : qel::expand_input_files(files)) {
      // The same checks, and messages, as the run's own opening of the chain.
      // A regular, readable file: a FIFO or a device is refused before it is opened.
      qel::check_input_file(path);
      // nentries 0: the file is opened and its entries counted now.
      TChain one(tree.c_str());
      if (one.Add(path.c_str(), 0) == 0)
        throw qel::Error("'" + path + "' holds no tree '" + tree + "'");
      entries += static_cast<std::uint64_t>(one.GetEntries());
    }
  } catch (const qel::Error&) {
    throw;
  } catch (const std::runtime_error& error) {
    // A damaged ROOT file or a malformed text row: the text names the file.
    throw qel::Error(error.what());
  }
  return entries;
}
