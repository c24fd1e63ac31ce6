// A text tree read from a file, as TChain reads it: the LineReader's buffer
// refills and growth, then the description and every row. The input is written
// to one file in a memory-backed folder made once per process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeFile.h"

namespace {

std::string scratch_folder;

void remove_scratch_folder() {
  std::filesystem::remove_all(scratch_folder);
}

std::string make_scratch_file() {
  const std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string folder = (base / "exogam-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) std::abort();
  scratch_folder = folder;
  std::atexit(remove_scratch_folder);
  return folder + "/tree.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = make_scratch_file();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A small buffer makes rows straddle refills and long lines grow it.
  qel_root_subset::TextTreeFile file(16);
  try {
    file.open_tree(path, "T");
    std::vector<qel_root_subset::Slot> values(file.branches().size());
    while (file.read_entry(values.data())) {
    }
  } catch (const qel_root_subset::TextTreeError&) {
  }
  return 0;
}
