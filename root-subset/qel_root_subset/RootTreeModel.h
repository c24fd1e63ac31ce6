#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qel_root_subset/TreeModel.h"
#include "root-io/records/RootFile.h"
#include "root-io/streaming/StreamedObject.h"

namespace qel_root_subset {

namespace rntuple {
struct Descriptor;
}

// Where the entries first_entry .. first_entry+entries-1 of one branch are: a
// basket record on file, or a basket kept inside the branch (`embedded`).
struct BasketLocation {
  std::int64_t first_entry = 0;
  std::int64_t entries = 0;
  std::uint64_t seek = 0;
  std::int32_t nbytes = 0;
  ObjectPtr embedded;
};

// What a reader needs of one branch besides its model: its entry count and
// the baskets' places, as its record gives them (checked only when a reader
// asks for them).
struct BranchBaskets {
  std::int64_t entries = 0;
  std::int64_t entry_offset_len = 0;
  std::int64_t write_basket = 0;
  std::vector<std::int64_t> basket_entry;
  std::vector<std::int64_t> basket_seek;
  std::vector<std::int64_t> basket_bytes;
  std::vector<ObjectPtr> embedded;
};

// A tree read from a ROOT file: the model of its branches and leaves, and the
// basket places of each branch.
struct RootTreeModel {
  TreeModel tree;
  std::map<const BranchModel*, BranchBaskets> baskets;
  // Holds a stand-in for a counter leaf that the tree's branches do not hold.
  std::vector<std::unique_ptr<BranchModel>> detached;
  // Set for an RNTuple: its branches stand for its top-level fields, whose
  // pages it says where to find (there are no baskets).
  std::shared_ptr<const rntuple::Descriptor> rntuple;
};

// Reads tree `tree_path` of `file`: the key (highest cycle), the file's
// streamer-info record, the tree record; or, for a key of an RNTuple, its
// anchor, header, footer and page lists. Returns nullptr when there is no
// key of that name; throws RootFileError for a key of another class or a
// damaged record.
std::unique_ptr<RootTreeModel> read_tree_model(const RootFile& file, const std::string& tree_path);

// The baskets that hold branch `name`'s entries, in order, covering
// 0 .. `tree_entries`-1 exactly; throws RootFileError naming the branch when
// they do not.
std::vector<BasketLocation> basket_locations(const std::string& path, const std::string& tree,
                                             const std::string& branch,
                                             const BranchBaskets& baskets,
                                             std::int64_t tree_entries);

// Whether the baskets of `branch` list where each entry starts after its
// values: those of a split member that says its entries have offsets
// (fEntryOffsetLen above 0). A plain branch of one value per entry writes
// none to be read.
bool lists_entries(const BranchModel& branch, const BranchBaskets& baskets);

// Throws RootFileError naming both branches when a basket record that
// `branch`'s table points at is in another branch's table too: one of them
// points at a basket that is not its own.
void check_baskets_not_shared(const std::string& path, const std::string& tree,
                              const RootTreeModel& model, const BranchModel* branch);

}  // namespace qel_root_subset
