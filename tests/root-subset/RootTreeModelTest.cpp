/*
 * Follows a tree from its file to its values and checks each stage: the streamer infos that
 * describe class layouts, the model of the tree with its branches, and the columns that load
 * values by entry. read_tree_model also yields each branch's raw basket tables; basket_locations
 * checks such tables against the tree's entry count and turns them into places to read, which a
 * BranchColumn takes together with a worker pool. The BasketLocations tests build their tables by
 * hand and need no file.
 */
#include "qel_root_subset/RootTreeModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RealFiles.h"
#include "qel_root_subset/BranchColumn.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

using namespace qel_root_subset;

std::string sample(const std::string& name) {
  return std::string(ROOT_FILES_DIR) + "/" + name;
}

// Reads the record the header points to and skips its key to reach the TList. The reader is given
// an empty StreamerInfos, because the descriptions it could use are the very ones being read.
StreamerInfos infos_of(const RootFile& file) {
  const Record record = file.read_record(file.header().seek_info, "the streamer infos");
  const std::string where = file.path();
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  in.seek(static_cast<std::size_t>(record.key.key_length));
  const StreamerInfos none;
  ObjectReader reader(in, none);
  return streamer_infos_of(std::get<std::vector<ObjectPtr>>(reader.read_in_place("TList")));
}

// Name and version select a description; the checksum then shows that the right one was read.
struct LayoutCase {
  const char* file;
  const char* class_name;
  int version;
  std::uint32_t checksum;
};

TEST(StreamerInfos, DescribeTheClassVersionsEachWriterUsed) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  // Checksums as ROOT computes them for its classes.
  const LayoutCase cases[] = {
      {"uproot-sample-6.20.04-zlib.root", "TTree", 20, 0x7264E07F},
      {"uproot-sample-6.20.04-lz4.root", "TBranch", 13, 0x10978AAC},
      {"uproot-sample-6.20.04-lzma.root", "TLeafI", 1, 0x7E6AAE19},
      {"uproot-sample-6.20.04-uncompressed.root", "ROOT::TIOFeatures", 1, 0x1AA12F10},
      {"uproot-HZZ-zlib.root", "TTree", 19, 0x58A396EB},
      {"uproot-HZZ-zlib.root", "TBranch", 12, 0x59108CB8},
      {"uproot-HZZ-zstd.root", "TLeafF", 1, 0x3ADD9D72},
      {"uproot-small-flat-tree.root", "TAttMarker", 2, 0x291D8BEC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.class_name);
    const StreamerInfos infos = infos_of(RootFile(sample(c.file)));
    const StreamerInfo* info = infos.find(c.class_name, c.version);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->checksum, c.checksum);
    // Compares pointers, not contents: both lookups must lead to the same description.
    EXPECT_EQ(infos.find_by_checksum(c.class_name, c.checksum), info);
    EXPECT_FALSE(info->elements.empty());
  }
  // The Geant4 writer describes the old layouts it writes.
  const StreamerInfos g4 = infos_of(RootFile(sample("uproot-from-geant4.root")));
  // For these old versions only the presence of a description is checked, not its checksum.
  EXPECT_NE(g4.find("TTree", 5), nullptr);
  EXPECT_NE(g4.find("TBranch", 8), nullptr);
}

TEST(RootTreeModel, PlacesTheBasketsOfEachBranch) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const RootFile file(sample("uproot-sample-6.20.04-uncompressed.root"));
  const auto model = read_tree_model(file, "sample");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->tree.entries, 30);
  EXPECT_EQ(model->tree.branches.size(), 35u);
  const BranchModel* n = find_branch(model->tree, "n");
  ASSERT_NE(n, nullptr);
  // The tables are keyed by the branch's address, so n has to come from this same model.
  const auto baskets = basket_locations(file.path(), "sample", "n", model->baskets.at(n), 30);
  // Branch n was flushed every 7 entries into records of 98 bytes, 78 for the last two.
  ASSERT_EQ(baskets.size(), 5u);
  // Four baskets of 7 entries and one of 2 make up the tree's 30.
  const std::int64_t firsts[] = {0, 7, 14, 21, 28};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(baskets[i].first_entry, firsts[i]);
    EXPECT_EQ(baskets[i].entries, i < 4 ? 7 : 2);
    // The 20 bytes between the two sizes are the 5 entries the last basket lacks, at 4 bytes each.
    EXPECT_EQ(baskets[i].nbytes, i < 4 ? 98 : 78);
    EXPECT_EQ(baskets[i].embedded, nullptr);
  }
  EXPECT_EQ(baskets[0].seek, 6894u);
}

TEST(RootTreeModel, FindsBasketsKeptInsideTheTreeRecord) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const RootFile file(sample("uproot-from-geant4.root"));
  const auto model = read_tree_model(file, "HitStrips");
  ASSERT_NE(model, nullptr);
  const BranchModel* energy = find_branch(model->tree, "Energy");
  ASSERT_NE(energy, nullptr);
  const auto baskets = basket_locations(file.path(), "HitStrips", "Energy",
                                        model->baskets.at(energy), model->tree.entries);
  ASSERT_EQ(baskets.size(), 1u);
  // A set embedded pointer means the basket is taken from the tree record and not from a place of
  // its own in the file.
  EXPECT_NE(baskets[0].embedded, nullptr);
  EXPECT_EQ(baskets[0].entries, model->tree.entries);
}

TEST(RootTreeModel, RefusesAKeyOfAnotherClassAndIgnoresAMissingOne) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const RootFile file(sample("uproot-from-geant4.root"));
  // A missing key is an ordinary answer, null, while a key of another class is an error that names
  // the class.
  EXPECT_EQ(read_tree_model(file, "nosuch"), nullptr);
  try {
    read_tree_model(file, "edep_inner");
    FAIL() << "read a histogram as a tree";
  } catch (const RootFileError& e) {
    EXPECT_EQ(std::string(e.what()), file.path() + ": key 'edep_inner' is a TH1D, not a tree");
  }
}

struct BasketTableCase {
  const char* what;
  BranchBaskets baskets;
  std::int64_t tree_entries;
  const char* message;
};

TEST(BasketLocations, RefuseTablesThatDoNotCoverTheTree) {
  // write_basket is the number of baskets, and the list of first entries has one element more, the
  // end of the last basket: 2 with {0, 5, 10} means entries 0 to 4 and 5 to 9.
  const auto table = [](std::int64_t entries, std::int64_t write_basket,
                        std::vector<std::int64_t> first, std::vector<std::int64_t> seek) {
    BranchBaskets b;
    b.entries = entries;
    b.write_basket = write_basket;
    b.basket_entry = std::move(first);
    // Copied and not moved, since the next line still needs its size.
    b.basket_seek = seek;
    b.basket_bytes = std::vector<std::int64_t>(seek.size(), 100);
    return b;
  };
  // Each table breaks one rule. Out of order, basket 1 would run from entry 6 to 4; with a seek of
  // 0 and no embedded copy, entries 5 to 9 are nowhere; and two first entries cannot bound three
  // baskets.
  const BasketTableCase cases[] = {
      {"fewer entries than the tree", table(5, 1, {0, 5}, {200, 0}), 6,
       "holds 5 entries, the tree 6"},
      {"a first basket that starts late", table(10, 2, {1, 5, 10}, {200, 300, 0}), 10,
       "basket 0 starts at entry 1, not 0"},
      {"baskets out of order", table(10, 3, {0, 6, 4, 10}, {200, 300, 400, 0}), 10,
       "basket 1 ends at entry 4 before it starts at entry 6"},
      {"no place for entries", table(10, 2, {0, 5, 10}, {200, 0, 0}), 10,
       "no basket holds entries 5 to 9"},
      {"short tables", table(10, 3, {0, 5}, {200, 300}), 10, "its basket tables do not hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The names serve the message only, so no f.root has to exist.
      basket_locations("f.root", "T", "x", c.baskets, c.tree_entries);
      ADD_FAILURE() << "accepted";
    } catch (const RootFileError& e) {
      const std::string message = e.what();
      // Finding the text at position 0 checks that the message starts with file, tree and branch.
      EXPECT_EQ(message.rfind("f.root: tree 'T': branch 'x': ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

TEST(BasketLocations, TakeTheBasketOnFileOverAKeptCopyWithoutItsBuffer) {
  // One basket of 5 entries at byte 300, and a copy of it kept in the branch.
  const auto kept = [](bool with_buffer) {
    // fNevBuf carries the entry count; fBuffer, when present, the data. Leaving it out gives a
    // copy that has only its header.
    auto basket = std::make_shared<StreamedObject>();
    basket->class_name = "TBasket";
    basket->members.emplace_back("fNevBuf", std::int64_t{5});
    if (with_buffer) basket->members.emplace_back("fBuffer", std::string(84, '\0'));
    return basket;
  };
  // One basket with entries 0 to 4. A seek of 0 stands for a basket with no place on file, and the
  // second element of each list belongs to the end mark.
  const auto table = [](std::int64_t seek, ObjectPtr copy) {
    BranchBaskets b;
    b.entries = 5;
    b.basket_entry = {0, 5};
    b.basket_seek = {seek, 0};
    b.basket_bytes = {84, 0};
    b.embedded = {std::move(copy), nullptr};
    return b;
  };
  struct Case {
    const char* what;
    BranchBaskets baskets;
    bool reads_kept;
  };
  // The kept copy is used if it has its buffer or if the file has no place for the basket;
  // otherwise the place on file wins.
  const Case cases[] = {
      {"a header-only copy of a basket on file", table(300, kept(false)), false},
      {"a copy with its buffer", table(300, kept(true)), true},
      {"a header-only copy and no basket on file", table(0, kept(false)), true},
      {"no copy", table(300, nullptr), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto baskets = basket_locations("f.root", "T", "x", c.baskets, 5);
    ASSERT_EQ(baskets.size(), 1u);
    EXPECT_EQ(baskets[0].embedded != nullptr, c.reads_kept);
    // A location names one source only, so the seek is 0 whenever the kept copy is used, even if
    // the table gave 300.
    EXPECT_EQ(baskets[0].seek, c.reads_kept ? 0u : 300u);
    EXPECT_EQ(baskets[0].entries, 5);
  }
}

// Every value of branch `name` in the order of `entries`, read with `pool`.
std::vector<long long> read_column(const std::string& file_name, const std::string& name,
                                   const std::vector<std::int64_t>& entries, WorkerPool& pool) {
  const RootFile file(sample(file_name));
  const auto model = read_tree_model(file, "sample");
  const BranchModel* branch = find_branch(model->tree, name);
  // Type code 'L' is ROOT's 64-bit signed integer and must agree with the long long cast below.
  BranchColumn column(
      file.bytes(), BasketOwner{file.path(), "sample", name, 0, branch->name, "sample"},
      basket_locations(file.path(), "sample", name, model->baskets.at(branch), model->tree.entries),
      'L', pool);
  std::vector<long long> values;
  for (const auto entry : entries) {
    column.load(entry);
    // Copies the value out before the next load.
    values.push_back(*static_cast<long long*>(column.address()));
  }
  return values;
}

TEST(BranchColumn, ReadsAheadOnThreadsTheValuesOfAOneThreadRead) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  std::vector<std::int64_t> forward(30);
  for (std::int64_t i = 0; i < 30; ++i) forward[static_cast<std::size_t>(i)] = i;
  // Mixes jumps backwards, neighbours in both directions and a repeated entry, which reading ahead
  // in entry order does not predict.
  const std::vector<std::int64_t> jumps = {29, 0, 15, 14, 16, 3, 3, 28, 1};
  WorkerPool none(1);
  WorkerPool three(3);
  for (const char* file : {"uproot-sample-6.20.04-zlib.root", "uproot-sample-6.20.04-lz4.root"}) {
    SCOPED_TRACE(file);
    // i8 holds -15 .. 14 over ten baskets.
    const auto plain = read_column(file, "i8", forward, none);
    // Fatal, because the comparisons below index plain up to 29.
    ASSERT_EQ(plain.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(plain[i], static_cast<long long>(i) - 15);
    EXPECT_EQ(read_column(file, "i8", forward, three), plain);
    // Taken from the checked forward read: jumps 29, 0, 15 must give 14, -15, 0.
    std::vector<long long> expected;
    for (const auto entry : jumps) expected.push_back(plain[static_cast<std::size_t>(entry)]);
    EXPECT_EQ(read_column(file, "i8", jumps, three), expected);
    EXPECT_EQ(read_column(file, "i8", jumps, none), expected);
  }
}

}  // namespace
