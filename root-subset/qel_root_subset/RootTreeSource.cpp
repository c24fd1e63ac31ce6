/*
 * Serves one tree of a ROOT file to a reader, entry by entry or in blocks of columns. Opening
 * takes the parsed model from a cache shared by the whole process and checks it against the
 * identity and entry count seen earlier. bind() then makes columns for the names asked for, and
 * read() or read_block() moves them to an entry. A source fills either its branch columns or its
 * field columns, depending on whether the model has an RNTuple descriptor. clear_bindings()
 * destroys the columns, so names must be bound again after it.
 */
#include "qel_root_subset/RootTreeSource.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "qel_root_subset/BranchColumn.h"
#include "qel_root_subset/FieldColumn.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/bytes/FileIdentity.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/records/RootFile.h"

namespace qel_root_subset {

namespace {

// The trees read last. A run reads each file's tree three times before its
// first entry (to count it, to check its branches, to read it): the cache makes
// that one parse. A file changed since is told apart by its identity.
class ModelCache {
 public:
  // The lock is not held while a tree is parsed, so a slow parse does not hold up lookups of other
  // trees. Two threads that miss together both parse and both add an entry; later lookups take the
  // one nearer the front. A missing tree or a parse that throws leaves nothing in the list.
  std::shared_ptr<const RootTreeModel> get(const RootFile& file, const std::string& tree) {
    const std::string key = file.bytes()->identity() + "\n" + tree;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first != key) continue;
        auto model = it->second;
        // Moves the node to the front without copying it, which keeps the list ordered from most
        // to least recently used.
        entries_.splice(entries_.begin(), entries_, it);
        return model;
      }
    }
    std::shared_ptr<const RootTreeModel> model = read_tree_model(file, tree);
    if (!model) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_front(key, model);
    // The ninth tree pushes out the one unused for longest. Sources that still hold its shared_ptr
    // keep that model alive.
    if (entries_.size() > kEntries) entries_.pop_back();
    return model;
  }

 private:
  static constexpr std::size_t kEntries = 8;
  std::mutex mutex_;
  std::list<std::pair<std::string, std::shared_ptr<const RootTreeModel>>> entries_;
};

std::shared_ptr<const RootTreeModel> cached_tree_model(const RootFile& file,
                                                       const std::string& tree) {
  static ModelCache cache;
  return cache.get(file, tree);
}

// A tree of a ROOT file: the model read from its record, and a column for each
// branch that a reader asked for.
class RootTreeSource : public TreeSource {
 public:
  // The identity is compared before anything is parsed, and an empty `counted` skips that test.
  // The entry count is compared in either case: a tree added as 1000 entries that now holds 900 is
  // refused.
  RootTreeSource(const std::string& path, const std::string& tree_name, Long64_t entries,
                 const std::string& counted)
      : file_(path), tree_name_(tree_name) {
    if (!counted.empty() && file_.bytes()->identity() != counted)
      throw RootFileError(changed_file_message(path, "since its entries were counted"));
    model_ = cached_tree_model(file_, tree_name);
    if (!model_) throw RootFileError(path + ": holds no tree '" + tree_name + "'");
    if (model_->tree.entries != entries) {
      throw RootFileError(path + ": tree '" + tree_name + "' holds " +
                          std::to_string(model_->tree.entries) + " entries, not the " +
                          std::to_string(entries) +
                          " counted when it was added; was it changed since?");
    }
  }

  const std::string& path() const override { return file_.path(); }
  const TreeModel& model() const override { return model_->tree; }

  // Returns nullptr for a name that is not found, a branch without exactly one leaf, a leaf of
  // several values, or another type letter. Problems with the branch's baskets throw instead.
  void* bind(const std::string& name, char type) override {
    if (model_->rntuple) return bind_field(name, type);
    const BranchModel* branch = find_branch_or_member(model_->tree, name);
    if (branch == nullptr) return nullptr;
    if (branch->leaves.size() != 1) return nullptr;
    const LeafModel& leaf = *branch->leaves.front();
    if (!is_single_value_leaf(leaf) || type_letter_of_leaf(leaf) != type) return nullptr;
    // Keyed by branch, so two names that lead to the same branch share one column. The slot is
    // created empty here: if a check below throws, it stays empty and a later bind() runs the
    // checks again.
    auto& column = columns_[branch];
    if (!column) {
      BasketOwner owner{file_.path(), tree_name_, name, 0, branch->name, model_->tree.name};
      owner.entry_offsets = lists_entries(*branch, model_->baskets.at(branch));
      check_baskets_not_shared(file_.path(), tree_name_, *model_, branch);
      auto baskets = basket_locations(file_.path(), tree_name_, name, model_->baskets.at(branch),
                                      model_->tree.entries);
      column = std::make_unique<BranchColumn>(file_.bytes(), std::move(owner), std::move(baskets),
                                              type, WorkerPool::shared());
      order_.push_back(column.get());
    }
    // Added on each call, unlike order_: binding one branch twice gives one column to load but two
    // views in a block.
    bound_.push_back(column.get());
    return column->address();
  }

  void clear_bindings() override {
    // order_ and bound_ hold plain pointers into columns_, so they have to be emptied along with
    // it.
    order_.clear();
    bound_.clear();
    columns_.clear();
    fields_.clear();
  }

  void read(Long64_t local) override {
    for (BranchColumn* column : order_) column->load(local);
    for (auto& field : fields_) field->load(local);
  }

  // The entries that the current baskets of all bound branches share, or
  // the current pages of all bound fields of an RNTuple.
  bool read_block(Long64_t local, ColumnBlock& block) override {
    if (model_->rntuple) {
      // Every column is moved to the entry first, because first() and end() below describe the
      // piece it currently holds. With pieces [100, 200) and [50, 150) around entry 120, the block
      // becomes [100, 150).
      for (auto& field : fields_) field->enter(local);
      block.first = 0;
      block.end = model_->tree.entries;
      block.keep.clear();
      for (auto& field : fields_) {
        block.first = std::max<Long64_t>(block.first, field->first());
        block.end = std::min<Long64_t>(block.end, field->end());
        block.keep.push_back(field->piece());
      }
      block.views.clear();
      // Needs a second pass: block.first is final only once all fields have narrowed it, and each
      // view has to start at that same entry.
      for (auto& field : fields_)
        block.views.push_back({field->at(block.first), field->stride(), field->type()});
      return true;
    }
    for (BranchColumn* column : order_) column->enter(local);
    block.first = 0;
    block.end = model_->tree.entries;
    block.keep.clear();
    for (BranchColumn* column : order_) {
      block.first = std::max<Long64_t>(block.first, column->first());
      block.end = std::min<Long64_t>(block.end, column->end());
      block.keep.push_back(column->basket());
    }
    block.views.clear();
    // Goes over bound_ rather than order_, so the views come in the order of the successful bind()
    // calls, repeats included.
    for (BranchColumn* column : bound_)
      block.views.push_back({column->at(block.first), column->value_size(), column->type()});
    return true;
  }

 private:
  // A top-level field of an RNTuple of one basic value per entry.
  void* bind_field(const std::string& name, char type) {
    const auto& d = *model_->rntuple;
    const std::int64_t id = rntuple::top_level_field(d, name);
    char letter = 0;
    // The tests depend on their order: a negative id must not reach the cast, and `letter` is
    // filled by field_kind() before it is compared.
    if (id < 0 || !rntuple::field_kind(d, static_cast<std::uint32_t>(id), letter).empty() ||
        letter != type)
      return nullptr;
    auto pieces = rntuple::field_pieces(d, static_cast<std::uint32_t>(id), letter);
    // Each call adds a column, even for a field already bound, so fields_ itself is in bind order.
    // The columns sit behind unique_ptr and stay in place when the vector grows.
    fields_.push_back(
        std::make_unique<rntuple::FieldColumn>(file_.bytes(), d.where + ": field '" + name + "'",
                                               std::move(pieces), type, WorkerPool::shared()));
    return fields_.back()->address();
  }

  RootFile file_;
  std::string tree_name_;
  // Shared with the cache; it also keeps alive the BranchModel objects whose addresses are the
  // keys of columns_.
  std::shared_ptr<const RootTreeModel> model_;
  std::map<const BranchModel*, std::unique_ptr<BranchColumn>> columns_;
  std::vector<BranchColumn*> order_;
  std::vector<std::unique_ptr<rntuple::FieldColumn>> fields_;
  std::vector<BranchColumn*> bound_;  // per bind() call
};

}  // namespace

std::unique_ptr<TreeSource> open_root_tree_source(const std::string& path,
                                                  const std::string& tree_name, Long64_t entries,
                                                  const std::string& counted) {
  return std::make_unique<RootTreeSource>(path, tree_name, entries, counted);
}

Long64_t root_tree_entries(const std::string& path, const std::string& tree_name,
                           std::string* identity) {
  const RootFile file(path);
  // Set before the tree is looked up, so the caller has it even when the result is -1 for a
  // missing tree.
  if (identity != nullptr) *identity = file.bytes()->identity();
  const auto model = cached_tree_model(file, tree_name);
  return model ? model->tree.entries : -1;
}

}  // namespace qel_root_subset
