#include "TreeRecord.h"

#include <algorithm>

#include "DrawAttributes.h"
#include "ObjectWriter.h"
#include "TreeClasses.h"

namespace root_writer {

namespace {

constexpr std::uint32_t kTreeBits = 0x03000008;
constexpr std::uint32_t kBranchBits = 0x03400000;
constexpr std::uint32_t kOwnerArrayBits = 0x03004000;
constexpr std::int32_t kMinMaxBaskets = 10;

// ROOT::TIOFeatures has no version of its own: version 0, then its checksum.
void io_features(ByteBuffer& out) {
  const std::size_t count = out.begin_object(0);
  out.u32(kIOFeaturesChecksum);
  out.u8(0);  // fIOBits
  out.end_object(count);
}

// The leaf's minimum and maximum, both 0, in the leaf's own type.
void zero_of(ByteBuffer& out, int bytes) {
  for (int i = 0; i < bytes; ++i) out.u8(0);
}

std::uint32_t write_leaf(ObjectWriter& w, const BranchSummary& b) {
  ByteBuffer& out = w.out();
  const LeafTypeInfo& info = leaf_type_info(b.type);
  const auto pointer = w.begin_pointer(info.leaf_class);
  const std::size_t leaf_x = out.begin_object(kTLeafXVersion);
  const std::size_t leaf = out.begin_object(kTLeafVersion);
  w.tnamed(b.name, b.name);
  out.i32(1);           // fLen
  out.i32(info.bytes);  // fLenType
  out.i32(0);           // fOffset
  out.u8(0);            // fIsRange
  out.u8(info.is_unsigned ? 1 : 0);
  w.null_pointer();  // fLeafCount
  out.end_object(leaf);
  zero_of(out, info.bytes);  // fMinimum
  zero_of(out, info.bytes);  // fMaximum
  out.end_object(leaf_x);
  w.end_pointer(pointer);
  return pointer.object_tag;
}

// A basic-pointer member: a flag byte, then `count` values, the stored ones
// first and zeros after.
template <typename T, typename Put>
void padded_array(ByteBuffer& out, const std::vector<T>& values, std::int32_t count, Put put) {
  out.u8(1);
  for (std::int32_t i = 0; i < count; ++i) {
    put(static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : T{});
  }
}

std::uint32_t write_branch(ObjectWriter& w, const BranchSummary& b) {
  ByteBuffer& out = w.out();
  const auto pointer = w.begin_pointer("TBranch");
  const std::size_t branch = out.begin_object(kTBranchVersion);
  w.tnamed(b.name, b.name + "/" + letter_of(b.type), kBranchBits);
  write_fill_attributes(out, DrawAttributes{});
  const auto baskets = static_cast<std::int32_t>(b.basket_seek.size());
  const std::int32_t max_baskets = std::max(kMinMaxBaskets, baskets + 1);
  out.i32(b.compress);
  out.i32(b.basket_size);
  out.i32(0);          // fEntryOffsetLen: fixed-size entries, no offset tables
  out.i32(baskets);    // fWriteBasket
  out.i64(b.entries);  // fEntryNumber
  io_features(out);
  out.i32(0);  // fOffset
  out.i32(max_baskets);
  out.i32(0);  // fSplitLevel
  out.i64(b.entries);
  out.i64(0);  // fFirstEntry
  out.i64(b.tot_bytes);
  out.i64(b.zip_bytes);
  w.end_object(w.begin_object_array(0));  // fBranches
  const std::size_t leaves = w.begin_object_array(1);
  const std::uint32_t leaf_tag = write_leaf(w, b);
  w.end_object(leaves);
  // fBaskets: every basket is on file, so its slot is null.
  const std::size_t slots = w.begin_object_array(baskets + 1);
  for (std::int32_t i = 0; i <= baskets; ++i) w.null_pointer();
  w.end_object(slots);
  padded_array(out, b.basket_bytes, max_baskets, [&](std::int32_t v) { out.i32(v); });
  // The entry after the last basket is the branch's entry count.
  std::vector<std::int64_t> first_entries = b.basket_entry;
  first_entries.push_back(b.entries);
  padded_array(out, first_entries, max_baskets, [&](std::int64_t v) { out.i64(v); });
  padded_array(out, b.basket_seek, max_baskets, [&](std::uint64_t v) { out.u64(v); });
  out.tstring("");  // fFileName: the baskets are in this file
  out.end_object(branch);
  w.end_pointer(pointer);
  return leaf_tag;
}

}  // namespace

ByteBuffer tree_object(const TreeSummary& tree, std::size_t key_length) {
  ByteBuffer out(key_length);
  ObjectWriter w(out);
  const std::size_t object = out.begin_object(kTTreeVersion);
  w.tnamed(tree.name, tree.title, kTreeBits);
  DrawAttributes look;
  look.line_colour = kStyleLineColour;
  write_draw_attributes(out, look);

  out.i64(tree.entries);
  out.i64(tree.tot_bytes);
  out.i64(tree.zip_bytes);
  out.i64(0);              // fSavedBytes
  out.i64(0);              // fFlushedBytes
  out.f64(1.0);            // fWeight
  out.i32(0);              // fTimerInterval
  out.i32(25);             // fScanField
  out.i32(0);              // fUpdate
  out.i32(1000);           // fDefaultEntryOffsetLen
  out.i32(0);              // fNClusterRange: one cluster size for the whole tree
  out.i64(1000000000000);  // fMaxEntries
  out.i64(1000000000000);  // fMaxEntryLoop
  out.i64(0);              // fMaxVirtualSize
  out.i64(-300000000);     // fAutoSave
  out.i64(tree.auto_flush);
  out.i64(1000000);  // fEstimate
  out.u8(0);         // fClusterRangeEnd: no ranges
  out.u8(0);         // fClusterSize
  io_features(out);

  std::vector<std::uint32_t> leaf_tags;
  const std::size_t branches =
      w.begin_object_array(static_cast<std::int32_t>(tree.branches.size()), kOwnerArrayBits);
  for (const auto& b : tree.branches) leaf_tags.push_back(write_branch(w, b));
  w.end_object(branches);
  // fLeaves refers to the leaves just written inside the branches.
  const std::size_t leaves = w.begin_object_array(static_cast<std::int32_t>(leaf_tags.size()));
  for (std::uint32_t tag : leaf_tags) w.reference(tag);
  w.end_object(leaves);

  w.null_pointer();  // fAliases
  out.i32(0);        // fIndexValues: no values
  out.i32(0);        // fIndex
  w.null_pointer();  // fTreeIndex
  w.null_pointer();  // fFriends
  w.null_pointer();  // fUserInfo
  w.null_pointer();  // fBranchRef
  out.end_object(object);
  return out;
}

}  // namespace root_writer
