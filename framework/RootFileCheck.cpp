#include "RootFileCheck.h"

#include <fstream>
#include <optional>
#include <stdexcept>

#include "Errors.h"
#include "root-io/records/RootFile.h"

namespace qel {

void check_root_file_records(const std::string& path, const std::string& tree) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(magic, sizeof magic) || std::string(magic, sizeof magic) != "root") return;
  try {
    const qel_root_subset::RootFile file(path);
    file.top_keys();
    // The tree's record, read (and inflated) as a reader would read it; a key
    // of another class is left to the reader, which names what it holds.
    const auto key = tree.empty() ? std::nullopt : file.find_key(tree);
    if (key && (key->class_name == "TTree" || key->class_name == "TNtuple" ||
                key->class_name == "TNtupleD"))
      file.read_record(key->seek_key, "tree '" + tree + "'", key->nbytes);
  } catch (const std::runtime_error& error) {
    throw Error(error.what());
  }
}

}  // namespace qel
