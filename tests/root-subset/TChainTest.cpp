/*
 * Checks how a TChain collects files and counts their entries, using small text trees written into
 * a temporary folder. The second argument of Add decides when a file is looked at: 0 or -1
 * connects it at once, a positive count is believed without opening it, and without a count the
 * file is opened when the total is asked for. The same bad file can therefore be skipped quietly
 * by Add or reported later by GetEntries, and the tests cover both. x_values reads a whole chain
 * to confirm the order and the values behind the counts.
 */
#include "TChain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ErrorOf.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "qel_root_subset/TextTreeError.h"

namespace {

using qel_root_subset::TextTreeError;

TEST(TChain, CountsTheEntriesOfAllFilesHoweverTheyWereAdded) {
  // A file connected at once whose tree has no entries is counted as added but
  // not kept, as ROOT does.
  testing_support::TempDir dir;
  const auto a = dir.write("a.txt", "x/D\n1\n2\n3\n");
  // The comment and the blank line are not entries, so this file adds 2 to the 3 of a.txt.
  const auto b = dir.write("b.txt", "# two\nx/D\n4\n\n5\n");
  const auto c = dir.write("c.txt", "x/D\n");
  TChain chain("SimulatedTree");
  EXPECT_EQ(chain.Add(a.c_str(), 0), 1);
  EXPECT_EQ(chain.Add(b.c_str()), 1);
  EXPECT_EQ(chain.Add(c.c_str(), -1), 1);
  // Three files were accepted, but the one without entries is not kept.
  EXPECT_EQ(chain.GetNtrees(), 2);
  EXPECT_EQ(chain.GetEntries(), 5);
  EXPECT_STREQ(chain.GetName(), "SimulatedTree");
  // Counting the entries does not make any tree the current one.
  EXPECT_EQ(chain.GetTreeNumber(), -1);
}

// The values of int branch x over the whole chain, in chain order.
std::vector<int> x_values(TChain& chain) {
  // Starts from the first entry and returns an empty list when the chain ends before it.
  TTreeReader reader(&chain);
  TTreeReaderValue<int> x(reader, "x");
  std::vector<int> values;
  while (reader.Next()) values.push_back(*x);
  return values;
}

TEST(TChain, KeepsROOTsRunningTotalOfTheCountsGiven) {
  // Counts add up; kMaxEntries makes the total unknown and GetEntries counts
  // the files; counts given after kMaxEntries overflow the total, as in ROOT,
  // and the chain then ends before its first entry.
  testing_support::TempDir dir;
  const auto a = dir.write("a.txt", "x/I\n1\n2\n");
  const auto b = dir.write("b.txt", "x/I\n3\n4\n5\n");
  struct Case {
    const char* name;
    Long64_t first_count, second_count;
    Long64_t entries;
    std::vector<int> values;
  };
  // kMaxEntries is the largest 64-bit value, so adding 3 to it wraps round to the minimum plus 2,
  // a negative total that leaves nothing to read. In the reverse order the total stays unknown,
  // and counting the files gives 2 + 3 = 5.
  const Case cases[] = {
      {"both counted", 2, 3, 5, {1, 2, 3, 4, 5}},
      {"neither counted", TTree::kMaxEntries, TTree::kMaxEntries, 5, {1, 2, 3, 4, 5}},
      {"both connected", 0, 0, 5, {1, 2, 3, 4, 5}},
      {"uncounted, then counted",
       TTree::kMaxEntries,
       3,
       std::numeric_limits<Long64_t>::min() + 2,
       {}},
      {"counted, then uncounted", 2, TTree::kMaxEntries, 5, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChain chain("T");
    EXPECT_EQ(chain.Add(a.c_str(), c.first_count), 1);
    EXPECT_EQ(chain.Add(b.c_str(), c.second_count), 1);
    EXPECT_EQ(chain.GetEntries(), c.entries);
    EXPECT_EQ(x_values(chain), c.values);
  }
}

struct PatternCase {
  const char* pattern;  // within the test's folder
  Int_t added;
  std::vector<int> values;
};

TEST(TChain, AddsTheFilesMatchingTheWildcardsOfTheLastNamePartInNameOrder) {
  // Each file's one entry tells which file it is; a hidden file matches no
  // wildcard, and wildcards in the folder part are taken as they are.
  testing_support::TempDir dir;
  // The folder has to exist before sub/run4.txt is written into it.
  std::filesystem::create_directory(dir.path() / "sub");
  const std::pair<const char*, int> files[] = {{"run2.txt", 2},  {"run10.txt", 10},
                                               {"run1.txt", 1},  {".run3.txt", 3},
                                               {"other.txt", 0}, {"sub/run4.txt", 4}};
  for (const auto& [name, x] : files) dir.write(name, "x/I\n" + std::to_string(x) + "\n");
  // Name order compares characters, and '.' sorts before '0', so run1, run10, run2 give 1, 10, 2.
  // A pattern that itself starts with a dot does match the hidden file, and "s?b" is looked up as
  // a folder of exactly that name.
  const PatternCase cases[] = {
      {"run*.txt", 3, {1, 10, 2}}, {"run?.txt", 2, {1, 2}}, {"run[12].txt", 2, {1, 2}},
      {"sub/run*.txt", 1, {4}},    {"*.csv", 0, {}},        {"s?b/run4.txt", 0, {}},
      {"run1.txt", 1, {1}},        {".run*.txt", 1, {3}},   {"*run3.txt", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    TChain chain("T");
    EXPECT_EQ(chain.Add((dir.path() / c.pattern).c_str(), 0), c.added);
    EXPECT_EQ(x_values(chain), c.values);
  }
}

TEST(TChain, TrustsAGivenNumberOfEntriesWithoutOpeningTheFile) {
  testing_support::TempDir dir;
  TChain chain("T");
  // The file does not exist, so any attempt to open it would show here.
  EXPECT_EQ(chain.Add((dir.path() / "later.txt").c_str(), 42), 1);
  EXPECT_EQ(chain.GetEntries(), 42);
}

TEST(TChain, DoesNotAddAMissingFileOrOneWithoutTreeWhenConnecting) {
  testing_support::TempDir dir;
  const auto empty = dir.write("empty.txt", "");
  const auto comments = dir.write("comments.txt", "# nothing\n\n");
  // Numbers without a line that names the columns do not make a tree.
  const auto table = dir.write("table.txt", "1 2 3\n4 5 6\n");
  TChain chain("T");
  // None of these throws: a missing path, a folder, an empty file, comments alone and a bare table
  // each add 0.
  EXPECT_EQ(chain.Add((dir.path() / "missing.txt").c_str(), 0), 0);
  EXPECT_EQ(chain.Add(dir.path().c_str(), 0), 0);
  EXPECT_EQ(chain.Add(empty.c_str(), 0), 0);
  EXPECT_EQ(chain.Add(comments.c_str(), 0), 0);
  EXPECT_EQ(chain.Add(table.c_str(), 0), 0);
  EXPECT_EQ(chain.GetNtrees(), 0);
  EXPECT_EQ(chain.GetEntries(), 0);
}

TEST(TChain, CountsAMalformedRowWhenConnectingAndNamesItWhenRead) {
  // Connecting counts the entry lines only; the one read of the values names
  // the bad row.
  testing_support::TempDir dir;
  const auto run = dir.write("run.txt", "Energy/D:Flange/I\n1 2\n3\n");
  TChain chain("T");
  EXPECT_EQ(chain.Add(run.c_str(), 0), 1);
  EXPECT_EQ(chain.GetEntries(), 2);
  // The bad row is the third line of the file, after the header and one good row. It is measured
  // against both columns although only Energy is asked for.
  EXPECT_EQ(error_of([&] {
              TTreeReader reader(&chain);
              TTreeReaderValue<double> energy(reader, "Energy");
              while (reader.Next()) {
              }
            }),
            run.string() + ":3: expected 2 values (Energy Flange), found 1");
}

TEST(TChain, ReportsUnreadableFilesWhenCountingLater) {
  testing_support::TempDir dir;
  const auto none = dir.write("none.txt", "# nothing\n");
  const std::string missing = (dir.path() / "missing.txt").string();

  TChain with_missing("T");
  // No count is given, so the missing file goes unnoticed until GetEntries has to open it.
  with_missing.Add(missing.c_str());
  EXPECT_EQ(error_of([&] { with_missing.GetEntries(); }),
            "cannot open '" + missing + "': No such file or directory");

  TChain without_tree("T");
  without_tree.Add(none.c_str());
  EXPECT_NE(
      error_of([&] { without_tree.GetEntries(); }).find(none.string() + ": holds no tree 'T'"),
      std::string::npos);
}

TEST(TChain, RefusesEntriesThatTogetherDoNotFitInSixtyFourBits) {
  testing_support::TempDir dir;
  const auto a = dir.write("a.txt", "x/I\n1\n");
  const auto b = dir.write("b.txt", "x/I\n2\n");
  TChain chain("SimulatedTree");
  // Just below kMaxEntries, so it is a real count and not the mark for unknown; 2 more bring the
  // total one past the largest 64-bit value.
  chain.Add(a.c_str(), TTree::kMaxEntries - 1);
  chain.Add(b.c_str(), 2);
  std::string error;
  try {
    chain.GetEntries();
  } catch (const std::overflow_error& e) {
    // If nothing is thrown, error stays empty and the check of its start fails.
    error = e.what();
  }
  EXPECT_EQ(error.rfind(b.string() + ": its 2 entries bring the chain's total past "
                                     "9223372036854775807",
                        0),
            0u)
      << error;
  error.clear();
  try {
    // The first file is said to hold entries 0 to kMaxEntries - 2, so this is the first entry of
    // the second one, and LoadTree must refuse just as GetEntries does.
    chain.LoadTree(TTree::kMaxEntries - 1);
  } catch (const std::overflow_error& e) {
    error = e.what();
  }
  EXPECT_EQ(error.rfind(b.string() + ": ", 0), 0u) << error;
}

}  // namespace
