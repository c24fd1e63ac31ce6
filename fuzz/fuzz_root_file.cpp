// A ROOT file read through the reader's layers, as a chain reads it: header,
// keys, the streamer-info and tree records of every tree of the top directory,
// then every basket of every single-value branch, decoded on this thread. The
// input is read from memory: no file is written for it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TTree.h"
#include "qel_root_subset/Basket.h"
#include "qel_root_subset/BranchColumn.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/records/RootFile.h"

namespace {

using namespace qel_root_subset;

void read_tree(const RootFile& file, const std::string& name) {
  const auto model = read_tree_model(file, name);
  if (!model) return;
  // The facade over the model, as a chain hands it out.
  const TTree tree(model->tree);
  const Long64_t entries = model->tree.entries;
  static WorkerPool inline_pool(1);
  for (const auto& branch : model->tree.branches) {
    if (branch->leaves.size() != 1) continue;
    const LeafModel& leaf = *branch->leaves.front();
    if (!is_single_value_leaf(leaf)) continue;
    const char letter = type_letter_of_leaf(leaf);
    check_baskets_not_shared(file.path(), name, *model, branch.get());
    BasketOwner owner{file.path(), name, branch->name, 0, branch->name, model->tree.name};
    owner.entry_offsets = lists_entries(*branch, model->baskets.at(branch.get()));
    BranchColumn column(
        file.bytes(), std::move(owner),
        basket_locations(file.path(), name, branch->name, model->baskets.at(branch.get()), entries),
        letter, inline_pool);
    for (Long64_t entry = 0; entry < entries; ++entry) column.load(entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const RootFile file(
        std::make_shared<FileBytes>("tree.root", std::vector<std::uint8_t>(data, data + size)));
    for (const auto& key : file.top_keys()) {
      if (key.class_name != "TTree") continue;
      try {
        read_tree(file, key.name);
      } catch (const std::runtime_error&) {
        // One damaged tree: the others are still read.
      }
    }
  } catch (const std::runtime_error&) {
    // A damaged file is reported by an exception naming it; that is the point.
  }
  return 0;
}
