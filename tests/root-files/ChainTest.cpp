// Chains of real ROOT files: several files read as one, wildcards, loading a
// tree by entry, a reader's entry range across a file boundary, and (with the
// bundled subset, which reads both) a chain of ROOT files and text trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExpectedTree.h"
#include "RealFiles.h"
#include "TChain.h"
#include "TLeaf.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"

namespace {

using root_files::ExpectedTree;
using root_files::load_expected;

const char* const kZlib = "uproot-sample-6.20.04-zlib.sample.json";
const char* const kLz4 = "uproot-sample-6.20.04-lz4.sample.json";
const char* const kLzma = "uproot-sample-6.20.04-lzma.sample.json";
const char* const kUncompressed = "uproot-sample-6.20.04-uncompressed.sample.json";

// The listed values of a few branches over a chain of parts, in chain order,
// with the part that holds each entry.
struct ChainValues {
  // The index in the chain, from 0, of the file that holds the entry: the number `GetTreeNumber`
  // must give while that entry is loaded.
  std::vector<int> part;
  std::vector<long long> i4;
  std::vector<double> f8;
};

// Flattens the parts so that an entry's number in the whole chain is its index in each vector.
// With parts of 3 and 2 entries, `part` becomes 0 0 0 1 1 and chain entry 3 is entry 0 of the
// second part. A branch or a value missing from a part throws from `at`, so the three vectors keep
// one length.
ChainValues concatenate(const std::vector<ExpectedTree>& parts) {
  ChainValues values;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    for (Long64_t j = 0; j < parts[k].entries; ++j) {
      const auto at = static_cast<std::size_t>(j);
      values.part.push_back(static_cast<int>(k));
      values.i4.push_back(parts[k].branches.at("i4").at("values").at(at).get<long long>());
      values.f8.push_back(parts[k].branches.at("f8").at("values").at(at).get<double>());
    }
  }
  return values;
}

// Reads i4 and f8 through `reader` and checks each entry, and the tree that
// holds it, against `expected` from entry `first` to `end`.
void expect_reads(TChain& chain, TTreeReader& reader, const ChainValues& expected, Long64_t first,
                  Long64_t end) {
  // Both values must be bound to the reader before its first `Next`, which loads the entry they
  // are then read from.
  TTreeReaderValue<Int_t> i4(reader, "i4");
  TTreeReaderValue<Double_t> f8(reader, "f8");
  Long64_t entry = first;
  while (reader.Next()) {
    // Guards the indexing below: a reader that runs on past `end` stops here instead of reading
    // outside the vectors. The assertion returns from this helper only, and the calling test goes
    // on.
    ASSERT_LT(entry, end) << "read past the end";
    const auto at = static_cast<std::size_t>(entry);
    EXPECT_EQ(reader.GetCurrentEntry(), entry);
    // Checked beside the values because files that hold equal values cannot be told apart by them.
    EXPECT_EQ(chain.GetTreeNumber(), expected.part[at]) << "entry " << entry;
    EXPECT_EQ(*i4, expected.i4[at]) << "entry " << entry;
    EXPECT_EQ(*f8, expected.f8[at]) << "entry " << entry;
    // One wrong entry usually means that all later ones are wrong too, so the first is enough.
    // `HasFailure` covers the whole test: a check that failed before this call also ends the loop
    // after one entry.
    if (::testing::Test::HasFailure()) return;
    ++entry;
  }
  // Catches a reader that stops too early, which the checks inside the loop cannot see.
  EXPECT_EQ(entry, end) << "status " << reader.GetEntryStatus();
}

TEST(RealFileChain, ReadsSeveralFilesAsTheirConcatenation) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  // Four compressions of the same values, not in name order.
  const std::vector<ExpectedTree> parts = {load_expected(kZlib), load_expected(kUncompressed),
                                           load_expected(kLz4), load_expected(kLzma)};
  TChain chain("sample");
  for (const auto& part : parts) EXPECT_EQ(chain.Add(part.file.c_str()), 1) << part.file;
  EXPECT_EQ(chain.GetNtrees(), 4);
  // No file is loaded yet: adding files does not make one of them current.
  EXPECT_EQ(chain.GetTreeNumber(), -1);
  const ChainValues expected = concatenate(parts);
  const auto total = static_cast<Long64_t>(expected.part.size());
  EXPECT_EQ(chain.GetEntries(), total);
  TTreeReader reader(&chain);
  expect_reads(chain, reader, expected, 0, total);
}

TEST(RealFileChain, WildcardAddsEveryMatchingFile) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const std::vector<ExpectedTree> parts = {load_expected(kLz4), load_expected(kLzma),
                                           load_expected(kUncompressed), load_expected(kZlib)};
  TChain chain("sample");
  EXPECT_EQ(chain.Add((root_files::data_dir() / "uproot-sample-6.20.04-*.root").c_str()), 4);
  // A pattern without a match adds nothing and leaves the four files already in the chain.
  EXPECT_EQ(chain.Add((root_files::data_dir() / "uproot-sample-6.20.04-*.nosuch").c_str()), 0);
  EXPECT_EQ(chain.GetNtrees(), 4);
  const ChainValues expected = concatenate(parts);
  EXPECT_EQ(chain.GetEntries(), static_cast<Long64_t>(expected.part.size()));
}

TEST(RealFileChain, LoadTreeLoadsTheFileThatHoldsTheEntry) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const std::vector<ExpectedTree> parts = {load_expected(kZlib), load_expected(kLzma)};
  TChain chain("sample");
  for (const auto& part : parts) ASSERT_EQ(chain.Add(part.file.c_str()), 1);
  EXPECT_EQ(chain.GetTreeNumber(), -1);
  // The chain's entry number of the current part's entry 0: the sum of the entries of the parts
  // before it.
  Long64_t first = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    SCOPED_TRACE("file " + std::to_string(k));
    // The two ends of each file, where an offset wrong by one shows. With 10 entries a file,
    // entries 10 and 19 of the chain must load as 0 and 9 of file 1.
    for (const Long64_t local : {Long64_t{0}, parts[k].entries - 1}) {
      EXPECT_EQ(chain.LoadTree(first + local), local);
      EXPECT_EQ(chain.GetTreeNumber(), static_cast<Int_t>(k));
      // Asked for again after each load, since the chain replaces its current tree when it moves
      // to another file.
      TTree* tree = chain.GetTree();
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(tree->GetEntries(), parts[k].entries);
      TLeaf* leaf = tree->GetLeaf("u8");
      ASSERT_NE(leaf, nullptr);
      EXPECT_STREQ(leaf->GetTypeName(), "ULong64_t");
    }
    first += parts[k].entries;
  }
  // `first` is now the total number of entries, one past the last valid one, and loading it must
  // give a negative result.
  EXPECT_LT(chain.LoadTree(first), 0);
}

TEST(RealFileChain, EntriesRangeCrossesTheFileBoundary) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const std::vector<ExpectedTree> parts = {load_expected(kZlib), load_expected(kLz4)};
  TChain chain("sample");
  for (const auto& part : parts) ASSERT_EQ(chain.Add(part.file.c_str()), 1);
  const Long64_t boundary = parts[0].entries;
  TTreeReader reader(&chain);
  // The end is exclusive: the last five entries of file 0 and the first five of file 1, so each
  // file needs at least five.
  EXPECT_EQ(reader.SetEntriesRange(boundary - 5, boundary + 5), TTreeReader::kEntryValid);
  expect_reads(chain, reader, concatenate(parts), boundary - 5, boundary + 5);
}

// ROOT itself reads no text trees: these chains are the subset's.
class MixedChain : public ::testing::Test {
 protected:
  // A skip in `SetUp` also keeps the test's body from running.
  void SetUp() override {
#ifndef READS_TEXT_TREES
    GTEST_SKIP() << "this build reads no text trees (ROOT's TChain reads ROOT files only)";
#endif
  }

  // A text tree with the sample's i4 and f8 branches; values unlike the
  // sample's so that the reads tell the files apart.
  static ExpectedTree text_tree(const testing_support::TempDir& dir, const std::string& name,
                                int rows) {
    ExpectedTree tree;
    std::string text = "i4/I:f8/D\n";
    for (int r = 0; r < rows; ++r) {
      // The base comes from the length of the name: `before.txt` has 10 characters and gives
      // 11000, 11001, 11002. Names of equal length give equal values, so text trees in one chain
      // need names of different lengths.
      const int i4 = 1000 * (static_cast<int>(name.size()) + 1) + r;
      // A quarter is exact in binary and in the six decimals of `std::to_string`, so the value
      // read back can be compared for equality.
      const double f8 = r + 0.25;
      text += std::to_string(i4) + " " + std::to_string(f8) + "\n";
      // `push_back` turns the null value that `[]` creates into an array, giving the layout
      // `concatenate` reads.
      tree.branches["i4"]["values"].push_back(i4);
      tree.branches["f8"]["values"].push_back(f8);
    }
    tree.file = dir.write(name, text);
    tree.entries = rows;
    return tree;
  }

  // Each test has a fixture object of its own, so a wildcard here matches only the files that test
  // wrote.
  testing_support::TempDir dir_;
};

TEST_F(MixedChain, ReadsARootFileAndATextTreeInChainOrder) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const std::vector<ExpectedTree> parts = {text_tree(dir_, "before.txt", 3), load_expected(kZlib),
                                           text_tree(dir_, "after-it.txt", 2)};
  TChain chain("sample");
  for (const auto& part : parts) ASSERT_EQ(chain.Add(part.file.c_str()), 1);
  const ChainValues expected = concatenate(parts);
  EXPECT_EQ(chain.GetEntries(), static_cast<Long64_t>(expected.part.size()));
  TTreeReader reader(&chain);
  expect_reads(chain, reader, expected, 0, static_cast<Long64_t>(expected.part.size()));
}

TEST_F(MixedChain, WildcardTakesTheFilesInNameOrder) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  // Copied beside the text trees so that one pattern matches files of both kinds.
  std::filesystem::copy_file(load_expected(kLz4).file, dir_.path() / "part-b.root");
  ExpectedTree b = load_expected(kLz4);
  b.file = dir_.path() / "part-b.root";
  // Written out of name order.
  const ExpectedTree c = text_tree(dir_, "part-c.txt", 2);
  const ExpectedTree a = text_tree(dir_, "part-a-first.txt", 4);
  TChain chain("sample");
  EXPECT_EQ(chain.Add((dir_.path() / "part-*").c_str()), 3);
  // In name order, not in the order of writing. The text trees differ in length (4 and 2 rows) and
  // in i4 (from 17000 and from 11000), so a swap of the two fails the reads.
  const ChainValues expected = concatenate({a, b, c});
  TTreeReader reader(&chain);
  expect_reads(chain, reader, expected, 0, static_cast<Long64_t>(expected.part.size()));
}

}  // namespace
