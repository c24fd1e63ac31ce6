// The records RootFileWriter writes, read with our subset's record layers:
// the streamer-info record parses, describes each class as ROOT 6.20's own
// record does (compared with a file ROOT wrote), and drives the reading of
// the tree record; the byte totals and basket tables agree with the baskets
// on file; files past the big-file threshold use the 8-byte layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "RealFiles.h"
#include "TempDir.h"
#include "WrittenInfos.h"
#include "WrittenTree.h"
#include "qel_root_subset/RootTreeModel.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/records/RootFile.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

namespace fs = std::filesystem;
using namespace qel_root_subset;
using root_writer_tests::infos_of;

// The tree record's object, read through `infos`.
ObjectPtr tree_object_of(const RootFile& file, const StreamerInfos& infos,
                         const std::string& name) {
  const auto key = file.find_key(name);
  EXPECT_TRUE(key.has_value());
  // EXPECT_TRUE records the failure but does not leave the function, and an ASSERT cannot be used
  // in a function that returns a value. The null return stands in for it, and the caller's
  // ASSERT_NE ends the test there.
  if (!key) return nullptr;
  const Record record = file.read_record(key->seek_key, "tree", key->nbytes);
  static const std::string where = "tree";
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  // The cursor covers the whole record, which begins with its key, so the read has to start
  // key_length bytes in, at the first byte of the streamed object.
  in.seek(static_cast<std::size_t>(record.key.key_length));
  ObjectReader reader(in, infos);
  const MemberValue tree = reader.read_in_place("TTree");
  EXPECT_EQ(in.pos(), in.size()) << "the tree record has bytes after the tree";
  // The value read is a variant. If it holds something other than an object pointer, get_if gives
  // null and the caller sees the same null as for a missing key.
  const auto* object = std::get_if<ObjectPtr>(&tree);
  return object ? *object : nullptr;
}

// The tree is called "Every", the name the tests look up. The file lies inside `dir`, so the
// caller keeps `dir` in scope for as long as it reads the file.
fs::path write_file(const testing_support::TempDir& dir, root_writer::WriterOptions options,
                    std::int64_t entries = 50000) {
  const auto path = dir.path() / "every.root";
  root_writer_tests::write_every_type(path, "Every", entries, options);
  return path;
}

TEST(WrittenRecords, StreamerInfoDescribesEachClassAsRootsOwnRecordDoes) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  testing_support::TempDir dir;
  const RootFile ours(write_file(dir, {}, 100).string());
  const RootFile roots(std::string(ROOT_FILES_DIR) + "/uproot-sample-6.20.04-uncompressed.root");
  const StreamerInfos mine = infos_of(ours);
  const StreamerInfos reference = infos_of(roots);

  struct Expected {
    const char* name;
    int version;
  };
  // Every class our trees stream, and the collections; all are in ROOT's record.
  const Expected classes[] = {
      {"TTree", 20},   {"TBranch", 13},  {"TNamed", 1},      {"TObject", 1},
      {"TAttLine", 2}, {"TAttFill", 2},  {"TAttMarker", 2},  {"ROOT::TIOFeatures", 1},
      {"TLeaf", 2},    {"TLeafB", 1},    {"TLeafS", 1},      {"TLeafI", 1},
      {"TLeafL", 1},   {"TLeafF", 1},    {"TLeafD", 1},      {"TLeafO", 1},
      {"TList", 5},    {"TObjArray", 3}, {"TCollection", 3}, {"TSeqCollection", 0}};
  // The ASSERTs in this loop end the whole test at the first class that is missing or has another
  // number of elements, so classes later in the table are then not compared.
  for (const auto& c : classes) {
    SCOPED_TRACE(c.name);
    const StreamerInfo* got = mine.find(c.name, c.version);
    const StreamerInfo* want = reference.find(c.name, c.version);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(got->checksum, want->checksum);
    ASSERT_EQ(got->elements.size(), want->elements.size());
    // The sizes were asserted equal above, so one index is valid in both lists. Comparing field by
    // field names the member that differs, which a checksum mismatch alone would not tell.
    for (std::size_t i = 0; i < got->elements.size(); ++i) {
      const auto& g = got->elements[i];
      const auto& w = want->elements[i];
      SCOPED_TRACE(w.name);
      EXPECT_EQ(g.kind, w.kind);
      EXPECT_EQ(g.name, w.name);
      EXPECT_EQ(g.type, w.type);
      EXPECT_EQ(g.type_name, w.type_name);
      EXPECT_EQ(g.array_length, w.array_length);
      EXPECT_EQ(g.base_version, w.base_version);
      EXPECT_EQ(g.count_name, w.count_name);
    }
  }
  // The class without a version of its own is found by its checksum.
  EXPECT_NE(mine.find_by_checksum("ROOT::TIOFeatures", 0x1AA12F10), nullptr);
}

// `name` becomes the last part of the test's name, so it must be unique in the list and hold
// nothing but letters, digits and underscores, as GoogleTest requires.
struct LayoutCase {
  const char* name;
  bool shared_baskets;
  bool large_layout;
};

class WrittenRecordsLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(WrittenRecordsLayout, TotalsAndBasketTablesMatchTheBasketsOnFile) {
  const LayoutCase& c = GetParam();
  testing_support::TempDir dir;
  root_writer::WriterOptions options;
  options.shared_basket_boundaries = c.shared_baskets;
  // The lowered threshold lets a small file take the large layout: 50000 entries of eleven
  // branches pass 1000 bytes early on.
  if (c.large_layout) options.big_file_start = 1000;
  constexpr std::int64_t kEntries = 50000;
  const RootFile file(write_file(dir, options, kEntries).string());
  // ROOT adds 1000000 to the file version when the header uses 8-byte offsets. Comparing for
  // equality also checks that the small cases do not carry the mark.
  EXPECT_EQ(file.header().version >= 1000000, c.large_layout);
  EXPECT_EQ(file.header().end, fs::file_size(file.path()));

  const StreamerInfos infos = infos_of(file);
  const ObjectPtr tree = tree_object_of(file, infos, "Every");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->integer("fEntries"), kEntries);
  const auto key = file.find_key("Every");
  ASSERT_TRUE(key.has_value());
  // A key version above 1000 marks 8-byte seek fields. The tree's key follows the layout of the
  // case, unlike the basket keys below, which are expected to be 1004 in every case.
  EXPECT_EQ(key->version > 1000, c.large_layout);

  const auto model = read_tree_model(file, "Every");
  ASSERT_NE(model, nullptr);
  std::int64_t tree_tot = 0, tree_zip = 0;
  // Holds each distinct table of basket starts once, so its size tells whether the branches were
  // cut at the same entries.
  std::set<std::vector<std::int64_t>> boundaries;
  for (const auto& b : tree->objects("fBranches")) {
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(b->text("fName"));
    const auto baskets = b->integers("fBasketSeek");
    const auto bytes = b->integers("fBasketBytes");
    const auto first = b->integers("fBasketEntry");
    const std::int64_t written = b->integer("fWriteBasket");
    ASSERT_GE(baskets.size(), static_cast<std::size_t>(written + 1));
    // The slot after the last basket holds the entry count and closes the table. With three
    // baskets, fWriteBasket is 3 and slots 0 to 2 are their first entries, while slot 3 is 50000.
    EXPECT_EQ(first.at(static_cast<std::size_t>(written)), kEntries);
    std::int64_t tot = 0, zip = 0;
    for (std::int64_t i = 0; i < written; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const KeyHeader basket =
          read_key_at(*file.bytes(), static_cast<std::uint64_t>(baskets[at]), "basket");
      EXPECT_EQ(basket.class_name, "TBasket");
      EXPECT_EQ(basket.version, 1004);
      EXPECT_EQ(basket.nbytes, bytes[at]);
      EXPECT_EQ(basket.cycle, i);
      // Strictly rising starts mean that no basket is empty. The closing slot serves as the end of
      // the last basket.
      EXPECT_LT(first[at], first[at + 1]);
      // The total counts the key plus the uncompressed object, the zipped sum the bytes the record
      // takes on file, key included. A basket with a 70-byte key and 32000 bytes of data stored in
      // 9000 bytes adds 32070 to one and 9000 to the other.
      tot += basket.key_length + basket.object_length;
      zip += basket.nbytes;
    }
    EXPECT_EQ(b->integer("fTotBytes"), tot);
    EXPECT_EQ(b->integer("fZipBytes"), zip);
    EXPECT_EQ(b->integer("fEntries"), kEntries);
    tree_tot += tot;
    tree_zip += zip;
    // Copies just the slots in use. The table may be longer than written + 1, and spare slots must
    // not make equal boundaries look different.
    boundaries.insert(std::vector<std::int64_t>(first.begin(), first.begin() + written + 1));
  }
  EXPECT_EQ(tree->integer("fTotBytes"), tree_tot);
  EXPECT_EQ(tree->integer("fZipBytes"), tree_zip);
  // Shared boundaries make clusters of the first basket's entries; otherwise
  // no cluster size is claimed.
  if (c.shared_baskets) {
    ASSERT_EQ(boundaries.size(), 1u);
    // Slot 1 is where the second basket starts, or the entry count if there is one basket. For a
    // table 0, 4000, 8000 the expected cluster size is 4000.
    EXPECT_EQ(tree->integer("fAutoFlush"), boundaries.begin()->at(1));
  } else {
    // The value types take from 1 to 8 bytes, so baskets cut per branch end at different entries.
    EXPECT_GT(boundaries.size(), 1u);
    EXPECT_LE(tree->integer("fAutoFlush"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WrittenRecordsLayout,
                         testing::Values(LayoutCase{"shared", true, false},
                                         LayoutCase{"own", false, false},
                                         LayoutCase{"shared_large", true, true},
                                         LayoutCase{"own_large", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
