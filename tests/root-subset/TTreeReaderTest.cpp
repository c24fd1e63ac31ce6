/*
 * Drives a TTreeReader and its TTreeReaderValue objects over TChains of small text files, and
 * compares the entries, tree numbers, statuses and values they give with literals. A test writes
 * files to a temporary directory, adds them to a chain, builds a reader on the chain and binds
 * values to the reader by branch name; only then does it move the reader and dereference the
 * values. Failures show in two ways: as a status, with Next returning false, or as an exception
 * with a checked text when a file does not hold the entry count given to Add.
 */
#include "TTreeReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorOf.h"
#include "TChain.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "qel_root_subset/TextTreeError.h"

namespace {

using qel_root_subset::TextTreeError;

// Checked while compiling, so a reordered or inserted enumerator stops the build before code that
// compares the plain numbers can go wrong.
static_assert(TTreeReader::kEntryValid == 0 && TTreeReader::kEntryNotLoaded == 1 &&
                  TTreeReader::kEntryNoTree == 2 && TTreeReader::kEntryNotFound == 3 &&
                  TTreeReader::kEntryChainSetupError == 4 &&
                  TTreeReader::kEntryChainFileError == 5 &&
                  TTreeReader::kEntryDictionaryError == 6 && TTreeReader::kEntryBeyondEnd == 7 &&
                  TTreeReader::kEntryBadReader == 8 && TTreeReader::kEntryUnknownError == 9,
              "the entry statuses keep ROOT's values");

// Five entries x = 0..4 over three files, the middle one without entries,
// which the chain does not keep (as ROOT does): the last file is tree 1.
class FiveEntries : public ::testing::Test {
 protected:
  // x equals the entry number and n is 10 more, so a test can tell from a value which row it came
  // from. The first two files pass 0 as their count and the third passes none, so both forms of
  // Add are in use.
  FiveEntries() {
    chain_.Add(dir_.write("a.txt", "x/D:n/I\n0 10\n1 11\n2 12\n").c_str(), 0);
    chain_.Add(dir_.write("b.txt", "x/D:n/I\n").c_str(), 0);
    chain_.Add(dir_.write("c.txt", "x/D:n/I\n3 13\n4 14\n").c_str());
  }

  // Declared before chain_, so it is built first and destroyed last: the directory object outlives
  // the chain that names its files.
  testing_support::TempDir dir_;
  TChain chain_{"T"};
};

// The state after one Next: the entry number counted over the whole chain, the tree's index in the
// chain, and both branch values. The operator== lets EXPECT_EQ compare whole vectors of visits;
// exact equality on x is fine because the values are small whole numbers.
struct Visit {
  Long64_t entry;
  Int_t tree;
  double x;
  int n;
  bool operator==(const Visit& o) const {
    return entry == o.entry && tree == o.tree && x == o.x && n == o.n;
  }
};

// Collects from wherever the reader stands until Next returns false. x and n must be bound to this
// same reader, and chain must be the one it walks, since the tree number is taken from the chain
// after each step.
std::vector<Visit> read_rest(TTreeReader& reader, const TChain& chain, TTreeReaderValue<double>& x,
                             TTreeReaderValue<int>& n) {
  std::vector<Visit> visits;
  while (reader.Next()) visits.push_back({reader.GetCurrentEntry(), chain.GetTreeNumber(), *x, *n});
  return visits;
}

TEST_F(FiveEntries, NextVisitsEveryEntryInChainOrderThenStops) {
  TTreeReader reader(&chain_);
  TTreeReaderValue<double> x(reader, "x");
  TTreeReaderValue<int> n(reader, "n");
  // Before the first Next no entry is current, which shows as -1 and not as 0.
  EXPECT_EQ(reader.GetCurrentEntry(), -1);
  // The fourth visit {3, 1, 3, 13} is the first row of c.txt: the entry number runs on across
  // files, while the tree number goes from 0 to 1.
  const std::vector<Visit> expected = {
      {0, 0, 0, 10}, {1, 0, 1, 11}, {2, 0, 2, 12}, {3, 1, 3, 13}, {4, 1, 4, 14}};
  EXPECT_EQ(read_rest(reader, chain_, x, n), expected);
  // Running off the end changes the status but not the position: the reader still reports entry 4
  // in tree 1, and another Next is false again.
  EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryNotFound);
  EXPECT_EQ(reader.GetCurrentEntry(), 4);
  EXPECT_EQ(chain_.GetTreeNumber(), 1);
  EXPECT_FALSE(reader.Next());
}

// set_status is what SetEntriesRange returns; final_status is what the reader reports once Next
// has returned false.
struct RangeCase {
  Long64_t begin;
  Long64_t end;
  TTreeReader::EEntryStatus set_status;
  std::vector<Long64_t> entries;
  TTreeReader::EEntryStatus final_status;
};

TEST_F(FiveEntries, SetEntriesRangeStartsNextAtTheBeginAndStopsBeforeTheEnd) {
  // An end of -1 sets no limit, so {2, -1} visits 2, 3 and 4. The end is exclusive: {1, 3} visits
  // 1 and 2, then reports kEntryBeyondEnd because the chain has more entries. In {3, 3} the end is
  // not above the begin and does not limit the range, so 3 and 4 are read. A begin of 5, the
  // number of entries, is already not found.
  const RangeCase cases[] = {
      {2, -1, TTreeReader::kEntryValid, {2, 3, 4}, TTreeReader::kEntryNotFound},
      {1, 3, TTreeReader::kEntryValid, {1, 2}, TTreeReader::kEntryBeyondEnd},
      {3, 3, TTreeReader::kEntryValid, {3, 4}, TTreeReader::kEntryNotFound},
      {0, 1, TTreeReader::kEntryValid, {0}, TTreeReader::kEntryBeyondEnd},
      {5, -1, TTreeReader::kEntryNotFound, {}, TTreeReader::kEntryNotFound},
      {9, -1, TTreeReader::kEntryNotFound, {}, TTreeReader::kEntryNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    // A new reader for each case, so no range or status carries over from the one before.
    TTreeReader reader(&chain_);
    TTreeReaderValue<double> x(reader, "x");
    EXPECT_EQ(reader.SetEntriesRange(c.begin, c.end), c.set_status);
    std::vector<Long64_t> entries;
    while (reader.Next()) {
      EXPECT_EQ(*x, static_cast<double>(reader.GetCurrentEntry()));
      entries.push_back(reader.GetCurrentEntry());
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(reader.GetEntryStatus(), c.final_status);
  }
}

TEST_F(FiveEntries, SetEntryReadsAnyEntryForwardsAndBackwards) {
  TTreeReader reader(&chain_);
  TTreeReaderValue<int> n(reader, "n");
  // The jumps go from the last file back to the first (4 to 1), stay in place (1 to 1), step back
  // within a file (1 to 0) and cross files forwards (0 to 3).
  const Long64_t order[] = {4, 1, 1, 0, 3, 2};
  for (Long64_t entry : order) {
    SCOPED_TRACE(entry);
    ASSERT_EQ(reader.SetEntry(entry), TTreeReader::kEntryValid);
    EXPECT_EQ(*n, 10 + entry);
    EXPECT_EQ(reader.GetCurrentEntry(), entry);
  }
  // A refused entry on either side of the chain leaves the reader where it was, at 2, the last of
  // the order above.
  EXPECT_EQ(reader.SetEntry(5), TTreeReader::kEntryNotFound);
  EXPECT_EQ(reader.SetEntry(-1), TTreeReader::kEntryNotFound);
  EXPECT_EQ(reader.GetCurrentEntry(), 2);
}

// Binds one branch as T, takes one step and returns the status. Each call makes its own reader, so
// one chain can serve many calls. On the way it checks that Next is true exactly when the status
// is kEntryValid, and that Get returns nullptr after a failed step.
template <typename T>
TTreeReader::EEntryStatus first_read_status(TChain& chain, const char* branch) {
  TTreeReader reader(&chain);
  TTreeReaderValue<T> value(reader, branch);
  const bool loaded = reader.Next();
  EXPECT_EQ(loaded, reader.GetEntryStatus() == TTreeReader::kEntryValid);
  if (!loaded) {
    EXPECT_EQ(value.Get(), nullptr);
  }
  return reader.GetEntryStatus();
}

TEST(TTreeReader, AFileGivenFewerEntriesThanItsRowsIsReadUpToThemOnly) {
  testing_support::TempDir dir;
  TChain chain("T");
  // Four rows, of which the chain is told two: the next file's entries follow them.
  ASSERT_EQ(chain.Add(dir.write("a.txt", "x/D\n0\n1\n90\n91\n").c_str(), 2), 1);
  ASSERT_EQ(chain.Add(dir.write("b.txt", "x/D\n2\n3\n").c_str(), 2), 1);
  TTreeReader reader(&chain);
  TTreeReaderValue<Double_t> x(reader, "x");
  std::vector<double> read;
  while (reader.Next()) read.push_back(*x);
  // Entry 2 is the first row of b.txt. Going by the rows of a.txt and not by its given count would
  // put 90 and 91 in this list.
  EXPECT_EQ(read, (std::vector<double>{0, 1, 2, 3}));
}

TEST(TTreeReaderValue, NeedsABranchOfItsOwnType) {
  testing_support::TempDir dir;
  TChain chain("T");
  // One row with a column for each type letter, so the same chain serves the matching and the
  // refused types below.
  chain.Add(dir.write("t.txt",
                      "d/D:f/F:i/I:u/i:l/L:ul/l:s/S:us/s:o/O:c/C\n"
                      "1 2 3 4 5 6 7 8 1 word\n")
                .c_str(),
            0);
  EXPECT_EQ(first_read_status<double>(chain, "d"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<float>(chain, "f"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<int>(chain, "i"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<unsigned int>(chain, "u"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<Long64_t>(chain, "l"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<unsigned long long>(chain, "ul"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<short>(chain, "s"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<unsigned short>(chain, "us"), TTreeReader::kEntryValid);
  EXPECT_EQ(first_read_status<bool>(chain, "o"), TTreeReader::kEntryValid);

  EXPECT_EQ(first_read_status<double>(chain, "missing"), TTreeReader::kEntryDictionaryError);
  EXPECT_EQ(first_read_status<double>(chain, "f"), TTreeReader::kEntryDictionaryError);
  EXPECT_EQ(first_read_status<unsigned int>(chain, "i"), TTreeReader::kEntryDictionaryError);
  EXPECT_EQ(first_read_status<Long64_t>(chain, "i"), TTreeReader::kEntryDictionaryError);
  EXPECT_EQ(first_read_status<int>(chain, "c"), TTreeReader::kEntryDictionaryError);
}

TEST(TTreeReaderValue, FollowsTheBranchLayoutOfEachFile) {
  testing_support::TempDir dir;
  TChain chain("T");
  chain.Add(dir.write("a.txt", "x/D:n/I\n1.5 1\n").c_str(), 0);
  // Here x is the third column and n the first. A reader that kept the column positions of a.txt
  // would take 2 for x instead of 2.5.
  chain.Add(dir.write("b.txt", "n/I:extra/F:x/D\n2 0 2.5\n").c_str(), 0);
  chain.Add(dir.write("c.txt", "x/D\n3.5\n").c_str(), 0);
  TTreeReader reader(&chain);
  TTreeReaderValue<double> x(reader, "x");
  TTreeReaderValue<int> n(reader, "n");
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(*x, 1.5);
  EXPECT_EQ(*n, 1);
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(*x, 2.5);
  EXPECT_EQ(*n, 2);
  EXPECT_FALSE(reader.Next());
  // The third file has x but no n, and one value without its branch is enough to fail the entry.
  EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryDictionaryError);
  // The third file's tree was loaded; only its values failed.
  EXPECT_EQ(chain.GetTreeNumber(), 2);
}

TEST(TTreeReader, ReportsNoTreeForAMissingTree) {
  // A null tree is accepted by the constructor; the failure shows at the first Next, as a status.
  TTreeReader reader(nullptr);
  EXPECT_FALSE(reader.Next());
  EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryNoTree);
}

TEST(TTreeReader, ThrowsWhenAFileDoesNotHoldItsTrustedEntries) {
  testing_support::TempDir dir;
  const auto short_file = dir.write("short.txt", "x/D\n1\n2\n");
  const auto bad_row = dir.write("bad.txt", "x/D\n1\n\nnan? \n");
  const std::string missing = (dir.path() / "missing.txt").string();
  TChain chain("T");
  // The counts are taken as given, so short.txt owns entries 0 to 2, bad.txt 3 and 4, and
  // missing.txt 5. Entry 2 therefore asks for a third row in a file of two.
  chain.Add(short_file.c_str(), 3);
  chain.Add(bad_row.c_str(), 2);
  chain.Add(missing.c_str(), 1);
  TTreeReader reader(&chain);
  TTreeReaderValue<double> x(reader, "x");
  EXPECT_EQ(error_of([&] { reader.SetEntry(2); }),
            short_file.string() +
                ": holds 2 entries, fewer than the 3 counted when it was added; "
                "was it changed since?");
  EXPECT_EQ(reader.GetEntryStatus(), TTreeReader::kEntryChainFileError);
  // The reader stays usable after an exception: entry 3 is the first row of bad.txt and reads
  // normally.
  EXPECT_EQ(reader.SetEntry(3), TTreeReader::kEntryValid);
  const std::string bad_row_error =
      bad_row.string() + ":4: value 'nan?' of branch x is not a number (D)";
  EXPECT_EQ(error_of([&] { reader.Next(); }), bad_row_error);
  // Trying again meets the same row, never the one after it.
  EXPECT_EQ(error_of([&] { reader.Next(); }), bad_row_error);
  EXPECT_EQ(error_of([&] { reader.SetEntry(5); }),
            "cannot open '" + missing + "': No such file or directory");
}

TEST(TTreeReader, StreamsFilesLargerThanOneBuffer) {
  testing_support::TempDir dir;
  std::string text = "Energy/D:Flange/I\n";
  constexpr int kRows = 120000;  // about 2 MiB
  for (int i = 0; i < kRows; ++i) {
    // Row 20, for example, is "20.0000000000 3", since 20 % 18 + 1 is 3. Both values follow from
    // the row number, so a lost or repeated row shows as a mismatch.
    text += std::to_string(i) + ".0000000000 " + std::to_string(i % 18 + 1) + "\n";
  }
  // Guards the premise of the test: with fewer or shorter rows the file might fit in one buffer
  // and prove nothing.
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  TChain chain("T");
  ASSERT_EQ(chain.Add(dir.write("big.txt", text).c_str(), 0), 1);
  EXPECT_EQ(chain.GetEntries(), kRows);
  TTreeReader reader(&chain);
  TTreeReaderValue<double> energy(reader, "Energy");
  TTreeReaderValue<int> flange(reader, "Flange");
  Long64_t rows = 0;
  // Counted and checked once at the end, so a shifted read gives one failure and not many
  // thousands.
  Long64_t mismatches = 0;
  while (reader.Next()) {
    if (*energy != static_cast<double>(rows) || *flange != rows % 18 + 1) ++mismatches;
    ++rows;
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
