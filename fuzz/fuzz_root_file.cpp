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
  const Long64_t entries = model->tree->GetEntries();
  TObjArray* branches = model->tree->GetListOfBranches();
  static WorkerPool inline_pool(1);
  for (Int_t i = 0; i < branches->GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches->At(i));
    if (branch->GetNleaves() != 1) continue;
    const auto* leaf = static_cast<const TLeaf*>(branch->GetListOfLeaves()->At(0));
    if (!is_single_value_leaf(*leaf)) continue;
    const char letter = type_letter_of_leaf(*leaf);
    check_baskets_not_shared(file.path(), name, *model, branch);
    BasketOwner owner{file.path(),           name, branch->GetName(), 0, branch->GetName(),
                      model->tree->GetName()};
    owner.entry_offsets = lists_entries(*branch, model->baskets.at(branch));
    BranchColumn column(
        file.bytes(), std::move(owner),
        basket_locations(file.path(), name, branch->GetName(), model->baskets.at(branch), entries),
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
