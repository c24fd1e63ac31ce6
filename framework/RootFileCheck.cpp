#include "RootFileCheck.h"

#include <fstream>
#include <stdexcept>

#include "Errors.h"
#include "qel_root_subset/RootFile.h"

namespace qel {

void check_root_file_records(const std::string& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(magic, sizeof magic) || std::string(magic, sizeof magic) != "root") return;
  try {
    const qel_root_subset::RootFile file(path);
    file.top_keys();
  } catch (const std::runtime_error& error) {
    throw Error(error.what());
  }
}

}  // namespace qel
