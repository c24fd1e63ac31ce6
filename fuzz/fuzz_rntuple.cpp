// A ROOT file read as its RNTuples are: the anchors of the top directory, the
// header, footer and page-list envelopes, then the pages of every top-level
// field of a basic type, decoded on this thread. The input is read from
// memory: no file is written for it. fuzz/run seeds it with the real files of
// the corpus, read where they are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel_root_subset/FieldColumn.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/records/RootFile.h"
#include "root-io/rntuple/Descriptor.h"
#include "root-io/rntuple/FlatFields.h"

namespace {

using namespace qel_root_subset;

// Enough entries to cross pages and clusters; a damaged count of billions
// is not worth the time.
constexpr std::int64_t kMostEntries = 1 << 20;

void read_rntuple(const RootFile& file, const std::string& name) {
  const auto model = read_tree_model(file, name);
  if (!model || !model->rntuple) return;
  const rntuple::Descriptor& d = *model->rntuple;
  static WorkerPool inline_pool(1);
  for (std::uint32_t id = 0; id < d.fields.size(); ++id) {
    char letter = 0;
    if (d.fields[id].parent != id || !rntuple::field_kind(d, id, letter).empty()) continue;
    rntuple::FieldColumn column(file.bytes(), d.where, rntuple::field_pieces(d, id, letter), letter,
                                inline_pool);
    const auto entries = std::min<std::int64_t>(static_cast<std::int64_t>(d.entries), kMostEntries);
    for (std::int64_t entry = 0; entry < entries; ++entry) column.load(entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const RootFile file(
        std::make_shared<FileBytes>("ntuple.root", std::vector<std::uint8_t>(data, data + size)));
    for (const auto& key : file.top_keys()) {
      if (key.class_name != "ROOT::RNTuple") continue;
      try {
        read_rntuple(file, key.name);
      } catch (const std::runtime_error&) {
        // One damaged RNTuple: the others are still read.
      }
    }
  } catch (const std::runtime_error&) {
    // A damaged file is reported by an exception naming it; that is the point.
  }
  return 0;
}
