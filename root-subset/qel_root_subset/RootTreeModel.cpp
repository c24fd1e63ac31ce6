/*
 * Builds the model of a tree in a ROOT file, with the basket tables of its branches, and checks
 * those tables. read_tree_model() finds the key, then either converts an RNTuple's descriptor or
 * streams the tree record into generic objects, which ModelBuilder walks from branch to
 * sub-branch. Counters of variable-length leaves are linked once all branches stand, since a leaf
 * may name a counter that is built after it. basket_locations() and check_baskets_not_shared()
 * then work on the tables of one branch at a time, and report damage as a RootFileError that names
 * the file, tree and branch.
 */
#include "qel_root_subset/RootTreeModel.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "qel_root_subset/ElementTypes.h"
#include "qel_root_subset/RNTupleTree.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/rntuple/Descriptor.h"
#include "root-io/streaming/FileStreamerInfos.h"
#include "root-io/streaming/ObjectReader.h"

namespace qel_root_subset {

namespace {

// TNtuple and TNtupleD derive from TTree, so the members looked up below, such as fBranches, are
// the same for all three.
bool is_tree_class(const std::string& name) {
  return name == "TTree" || name == "TNtuple" || name == "TNtupleD";
}

// Turns streamed branches into BranchModels and files the basket tables of each in the model. One
// builder serves one whole tree, because built_ and leaves_ must span all its branches;
// link_counters() has to follow the last call of branch(). The model and the streamer infos are
// held by reference and must outlive the builder.
class ModelBuilder {
 public:
  // `where` names the tree record in messages.
  ModelBuilder(RootTreeModel& model, const StreamerInfos& infos, std::string where)
      : model_(model), infos_(infos), where_(std::move(where)) {}

  // `collection` is the leaf of the TClonesArray or STL collection branch that
  // holds `b`, if any: it counts the elements of each entry.
  std::unique_ptr<BranchModel> branch(const StreamedObject& b, int depth = 0,
                                      const LeafModel* collection = nullptr) {
    // A branch met twice (a branch among its own sub-branches, or under two
    // parents) would be built forever or read twice.
    if (!built_.insert(&b).second)
      fail("branch '" + b.text("fName") + "' is listed twice among the tree's branches");
    // branch() calls itself for each level, so this bounds the stack that a file can make it use.
    // Top-level branches have depth 0.
    if (depth > ObjectReader::kMaxNesting)
      fail("branches nested more than " + std::to_string(ObjectReader::kMaxNesting) + " deep");
    auto branch = std::make_unique<BranchModel>(b.class_name, b.text("fName"), b.text("fTitle"));
    const bool is_element = b.class_name == "TBranchElement";
    if (is_element) branch->element = element_of(b);
    const BranchElement& element = branch->element;
    for (const auto& l : b.objects("fLeaves")) {
      if (!l) continue;
      // A leaf of a version neither the file nor this reader describes has no
      // length or counter: none of its branch's values can be placed.
      if (l->opaque)
        throw RootFileError(where_ + ": branch '" + b.text("fName") + "' has a leaf of class " +
                            l->class_name + " version " + std::to_string(l->version) +
                            ", which the file's streamer-info record does not describe");
      LeafModel d;
      d.class_name = l->class_name;
      d.name = l->text("fName");
      d.title = l->text("fTitle");
      d.len = static_cast<int>(l->integer("fLen", 1));
      d.len_type = static_cast<int>(l->integer("fLenType"));
      d.is_unsigned = l->integer("fIsUnsigned") != 0;
      if (is_element) {
        d.element_type = element_type_of(element);
        // A member of a collection's elements holds one value per element.
        if (element.type == kClonesMember || element.type == kCollectionMember)
          d.leaf_count = collection;
      }
      // The pointer outlives this loop, in leaves_ and counted_. It stays good when more leaves
      // are added, because the branch holds each leaf through a pointer of its own.
      LeafModel* leaf = &branch->add_leaf(std::move(d));
      leaves_[l.get()] = leaf;
      // The counter may belong to a branch not built yet, so the pair is only noted here for
      // link_counters().
      if (ObjectPtr count = l->object("fLeafCount")) counted_.emplace_back(leaf, count);
    }
    // The sub-branches of a collection are counted by its own first leaf; any other branch passes
    // on the counter it was given. For a collection branch `hits` with leaf `hits_`, the leaf of
    // member `hits.x` gets `hits_` as its leaf_count, even when a plain branch stands between the
    // two.
    const LeafModel* counter = collection;
    if (is_element && (element.type == kClonesArray || element.type == kStlCollection) &&
        !branch->leaves.empty())
      counter = branch->leaves.front().get();
    for (const auto& sub : b.objects("fBranches")) {
      if (sub && sub->encloses_itself)
        fail("branch '" + b.text("fName") +
             "' lists itself, or a branch that holds it, among its sub-branches");
      if (sub) branch->add_branch(this->branch(*sub, depth + 1, counter));
    }
    // The key is the address of the BranchModel, which stays the same when its unique_ptr is later
    // moved into the parent or the tree.
    BranchBaskets& baskets = model_.baskets[branch.get()];
    baskets.entries = b.integer("fEntries");
    baskets.entry_offset_len = b.integer("fEntryOffsetLen");
    baskets.write_basket = b.integer("fWriteBasket");
    baskets.basket_entry = b.integers("fBasketEntry");
    baskets.basket_seek = b.integers("fBasketSeek");
    baskets.basket_bytes = b.integers("fBasketBytes");
    baskets.embedded = b.objects("fBaskets");
    return branch;
  }

  // Points each variable-length leaf at its counter leaf, once all are known.
  void link_counters() {
    for (auto& [leaf, count] : counted_) {
      const auto found = leaves_.find(count.get());
      leaf->leaf_count = found != leaves_.end() ? found->second : &unknown_counter();
    }
  }

 private:
  static BranchElement element_of(const StreamedObject& b) {
    BranchElement e;
    e.class_name = b.text("fClassName");
    e.parent_name = b.text("fParentName");
    e.clones_name = b.text("fClonesName");
    e.id = static_cast<int>(b.integer("fID", -1));
    e.type = static_cast<int>(b.integer("fType"));
    e.streamer_type = static_cast<int>(b.integer("fStreamerType", -1));
    e.class_version = static_cast<int>(b.integer("fClassVersion"));
    return e;
  }

  // What a TLeafElement's GetTypeName() gives: the basic type of a member, or
  // the type its class's layout names, or the class of a whole object.
  std::string element_type_of(const BranchElement& e) const {
    const std::string basic = element_basic_type_name(e.streamer_type);
    if (!basic.empty()) return basic;
    // A negative id names no member of the class layout, so the class name is the answer. The id
    // comes from the file and is therefore checked against the layout's size before it is used as
    // an index.
    if (e.id >= 0) {
      const StreamerInfo* info = infos_.find(e.class_name, e.class_version);
      if (info != nullptr && static_cast<std::size_t>(e.id) < info->elements.size())
        return info->elements[static_cast<std::size_t>(e.id)].type_name;
    }
    return e.class_name;
  }

  // A counter leaf that is not among the tree's own (kept in the model).
  const LeafModel& unknown_counter() {
    if (!unknown_) {
      auto holder = std::make_unique<BranchModel>("TBranch", "", "");
      LeafModel d;
      d.class_name = "TLeafI";
      unknown_ = &holder->add_leaf(std::move(d));
      // The model takes over the holder, so the leaf lives as long as the leaves that point at it.
      // Moving the unique_ptr leaves the leaf where it is, which keeps unknown_ valid for the next
      // caller.
      model_.detached.push_back(std::move(holder));
    }
    return *unknown_;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw RootFileError(where_ + ": " + what + ": the file is damaged");
  }

  RootTreeModel& model_;
  const StreamerInfos& infos_;
  std::string where_;
  // Streamed branches already built, known by address: two different branches of the same name are
  // no repeat.
  std::set<const StreamedObject*> built_;
  // From a streamed leaf to its model, so that link_counters() can resolve an fLeafCount object.
  std::map<const StreamedObject*, const LeafModel*> leaves_;
  std::vector<std::pair<LeafModel*, ObjectPtr>> counted_;
  const LeafModel* unknown_ = nullptr;
};

}  // namespace

// Returns null only when the file has no such key; a key that is there but cannot be made into a
// model throws.
std::unique_ptr<RootTreeModel> read_tree_model(const RootFile& file, const std::string& tree_path) {
  const auto key = file.find_key(tree_path);
  if (!key) return nullptr;
  const std::string what = "tree '" + tree_path + "'";
  if (key->class_name == "ROOT::RNTuple") {
    auto model = std::make_unique<RootTreeModel>();
    auto descriptor = rntuple::read_descriptor(file, *key, tree_path);
    // The tree is made before the descriptor is moved away. On this path the model's basket tables
    // stay empty.
    model->tree = rntuple_tree(*descriptor);
    model->rntuple = std::move(descriptor);
    return model;
  }
  if (key->class_name == "ROOT::Experimental::RNTuple")
    throw RootFileError(file.path() + ": key '" + tree_path +
                        "' is an RNTuple of a pre-release format (ROOT 6.32 and before), which "
                        "is not read; write it again with ROOT 6.34 or later");
  if (!is_tree_class(key->class_name))
    throw RootFileError(file.path() + ": key '" + tree_path + "' is a " + key->class_name +
                        ", not a tree");
  const StreamerInfos infos = read_streamer_infos(file, "the streamer-info record");
  const Record record = file.read_record(key->seek_key, what, key->nbytes);
  const std::string where = file.path() + ": " + what;
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  // The record begins with its own key, and the tree's bytes follow it.
  in.seek(static_cast<std::size_t>(record.key.key_length));
  ObjectReader reader(in, infos);
  const MemberValue value = reader.read_in_place(key->class_name);
  const ObjectPtr tree = std::get<ObjectPtr>(value);
  if (tree->opaque || tree->find("fBranches") == nullptr)
    throw RootFileError(file.path() + ": " + what + " is written as " + key->class_name +
                        " version " + std::to_string(tree->version) +
                        ", which the file's streamer-info record does not describe");
  // The tree must end exactly where its record does; bytes left over mean that the layout used
  // does not fit what was written.
  if (in.pos() != in.size())
    in.fail("the tree record holds " + std::to_string(in.remaining()) +
            " bytes beyond the tree: the file is damaged");

  auto model = std::make_unique<RootTreeModel>();
  const std::int64_t entries = tree->integer("fEntries");
  if (entries < 0)
    throw RootFileError(file.path() + ": " + what + " has " + std::to_string(entries) +
                        " entries: the file is damaged");
  model->tree.name = tree->text("fName");
  model->tree.title = tree->text("fTitle");
  model->tree.entries = entries;
  ModelBuilder builder(*model, infos,
                       where + " (record at byte " + std::to_string(record.offset) + ")");
  for (const auto& b : tree->objects("fBranches")) {
    if (b && b->encloses_itself)
      throw RootFileError(where + " (record at byte " + std::to_string(record.offset) +
                          "): the tree lists itself among its branches: the file is damaged");
    if (b) model->tree.branches.push_back(builder.branch(*b));
  }
  builder.link_counters();
  // A basket holds at most 2^31 - 1 entries (its entry count is 32 bits), and
  // a branch no more baskets than its tables list: a tree that claims more
  // entries than its branches' baskets can hold has a damaged count, which
  // would otherwise pass into a chain's total.
  std::int64_t most = -1;
  for (const auto& [branch, b] : model->baskets) {
    // The table may have more slots than baskets, so write_basket decides, held within the table's
    // size. With write_basket 2 and ten slots there are 3 baskets.
    const std::int64_t baskets = std::clamp<std::int64_t>(
        b.write_basket + 1, 0, static_cast<std::int64_t>(b.basket_entry.size()));
    // A branch can vouch for no more than its own entry count, and the branch that vouches for the
    // most sets the limit. If the largest such figure is 500, a tree that claims 600 entries is
    // refused.
    most = std::max(most, std::min(b.entries, baskets * INT32_MAX));
  }
  // A tree without branches leaves `most` at -1 and is not held to any limit.
  if (most >= 0 && entries > most)
    throw RootFileError(file.path() + ": " + what + " has " + std::to_string(entries) +
                        " entries, more than its branches' baskets hold (" + std::to_string(most) +
                        " at most): the file is damaged");
  return model;
}

// Lists, in entry order, the baskets that cover the tree's entries from 0 on with neither gap nor
// overlap. With baskets starting at 0, 100 and 250, 300 entries in the branch and 200 in the tree,
// it gives entries 0 to 99 and 100 to 249, then stops. The last location is not cut to the tree's
// count, so it may reach past it, as here. Baskets beyond it are not looked at.
std::vector<BasketLocation> basket_locations(const std::string& path, const std::string& tree,
                                             const std::string& branch, const BranchBaskets& b,
                                             std::int64_t tree_entries) {
  // Returns the error instead of throwing it, so that each caller's `throw` shows where the flow
  // ends.
  const auto fail = [&](const std::string& what) -> RootFileError {
    return RootFileError(path + ": tree '" + tree + "': branch '" + branch + "': " + what +
                         ": the file is damaged");
  };
  if (b.entries < tree_entries)
    throw fail("holds " + std::to_string(b.entries) + " entries, the tree " +
               std::to_string(tree_entries));
  const std::int64_t last = b.write_basket;
  const auto n = static_cast<std::int64_t>(b.basket_entry.size());
  // These counts come from the file, so they are checked before the loop indexes the three tables
  // with anything up to `last`. The loop reads basket_entry[i + 1] only while i is below `last`,
  // so that stays inside too.
  if (last < 0 || last >= n || static_cast<std::int64_t>(b.basket_seek.size()) < last + 1 ||
      static_cast<std::int64_t>(b.basket_bytes.size()) < last + 1)
    throw fail("its basket tables do not hold its " + std::to_string(last + 1) + " baskets");
  std::vector<BasketLocation> locations;
  std::map<std::uint64_t, std::int64_t> seen;  // record offset -> basket
  std::int64_t covered = 0;
  for (std::int64_t i = 0; i <= last && covered < tree_entries; ++i) {
    const auto index = static_cast<std::size_t>(i);
    BasketLocation location;
    location.first_entry = b.basket_entry[index];
    // A basket ends where the next one starts; the last has no next, and the branch's entry count
    // ends it.
    const std::int64_t end = i < last ? b.basket_entry[index + 1] : b.entries;
    if (location.first_entry != covered)
      throw fail("basket " + std::to_string(i) + " starts at entry " +
                 std::to_string(location.first_entry) + ", not " + std::to_string(covered));
    if (end < location.first_entry)
      throw fail("basket " + std::to_string(i) + " ends at entry " + std::to_string(end) +
                 " before it starts at entry " + std::to_string(location.first_entry));
    location.entries = end - location.first_entry;
    // Skipped before its place is looked up, so an empty basket with neither a record nor a buffer
    // is no error.
    if (location.entries == 0) continue;
    // A branch may keep a header-only copy of a basket that is on file; a kept
    // basket is read in its place only when it holds its buffer, or when there
    // is no other (and is then refused if short).
    const ObjectPtr kept = index < b.embedded.size() ? b.embedded[index] : nullptr;
    if (kept && (kept->find("fBuffer") != nullptr || b.basket_seek[index] <= 0)) {
      location.embedded = kept;
    } else if (b.basket_seek[index] > 0) {
      location.seek = static_cast<std::uint64_t>(b.basket_seek[index]);
      // Two entries of the table naming one record would read its entries twice.
      const auto [earlier, fresh] = seen.emplace(location.seek, i);
      if (!fresh)
        throw fail("baskets " + std::to_string(earlier->second) + " and " + std::to_string(i) +
                   " both point at the record at byte " + std::to_string(location.seek));
      location.nbytes = static_cast<std::int32_t>(b.basket_bytes[index]);
    } else {
      throw fail("no basket holds entries " + std::to_string(location.first_entry) + " to " +
                 std::to_string(end - 1));
    }
    covered = end;
    locations.push_back(std::move(location));
  }
  if (covered < tree_entries)
    throw fail("its baskets hold " + std::to_string(covered) + " of the tree's " +
               std::to_string(tree_entries) + " entries");
  return locations;
}

// ROOT gives a branch a positive fEntryOffsetLen when its baskets keep a table of where each entry
// starts, as entries of varying size need. A branch of any other class answers false here,
// whatever its length.
bool lists_entries(const BranchModel& branch, const BranchBaskets& baskets) {
  return branch.class_name == "TBranchElement" && baskets.entry_offset_len > 0;
}

// Collects the record offsets of `branch`, then looks up those of all the other branches among
// them. `branch` must be a key of model.baskets, or at() throws std::out_of_range. A record that
// `branch` itself lists twice is not reported here, as emplace() keeps the first basket;
// basket_locations() finds that one.
void check_baskets_not_shared(const std::string& path, const std::string& tree,
                              const RootTreeModel& model, const BranchModel* branch) {
  const BranchBaskets& own = model.baskets.at(branch);
  std::map<std::int64_t, std::int64_t> seeks;  // record offset -> basket
  // Held within the table, whatever write_basket claims; an empty table gives -1 and the loop does
  // not run.
  const auto last = std::min<std::int64_t>(own.write_basket,
                                           static_cast<std::int64_t>(own.basket_seek.size()) - 1);
  for (std::int64_t i = 0; i <= last; ++i) {
    const std::int64_t seek = own.basket_seek[static_cast<std::size_t>(i)];
    if (seek > 0) seeks.emplace(seek, i);
  }
  for (const auto& [other, baskets] : model.baskets) {
    if (other == branch) continue;
    const auto other_last = std::min<std::int64_t>(
        baskets.write_basket, static_cast<std::int64_t>(baskets.basket_seek.size()) - 1);
    for (std::int64_t i = 0; i <= other_last; ++i) {
      // Only offsets above 0 were collected, so baskets without a record on file, with offset 0,
      // never count as shared.
      const auto found = seeks.find(baskets.basket_seek[static_cast<std::size_t>(i)]);
      if (found == seeks.end()) continue;
      throw RootFileError(path + ": tree '" + tree + "': branch '" + branch->name + "': basket " +
                          std::to_string(found->second) + " points at the record at byte " +
                          std::to_string(found->first) + ", which basket " + std::to_string(i) +
                          " of branch '" + other->name + "' points at too: the file is damaged");
    }
  }
}

}  // namespace qel_root_subset
