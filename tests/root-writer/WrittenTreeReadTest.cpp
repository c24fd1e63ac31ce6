// Files written by RootFileWriter read back through ROOT's TChain and
// TTreeReader interface (ROOT itself when installed, else our subset): every
// value of every basic type, for every compression, with baskets cut at the
// same entries in every branch or per branch, and with the 8-byte layouts of
// files past 2 GB forced on a small file; and the same values written as an
// RNTuple of many pages and clusters, read by our subset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ReaderEnd.h"
#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "WrittenTree.h"

namespace {

using root_writer::Algorithm;
using root_writer_tests::value_of;

struct Case {
  const char* name;
  Algorithm algorithm;
  int level;
  bool shared_baskets;
  bool large_layout;
  bool rntuple = false;
};

std::string case_name(const testing::TestParamInfo<Case>& test) {
  return test.param.name;
}

template <typename T>
bool same_value(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) return std::memcmp(&a, &b, sizeof a) == 0;
  return a == b;
}

// Reads every entry of branch `name` through a TTreeReaderValue<T> and
// compares it with what was written; returns the number of entries read.
template <typename T>
std::int64_t check_branch(const std::string& path, const char* name) {
  TChain chain("Every");
  chain.Add(path.c_str());
  TTreeReader reader(&chain);
  TTreeReaderValue<T> value(reader, name);
  std::int64_t entry = 0;
  std::int64_t wrong = 0;
  while (reader.Next()) {
    const T* got = value.Get();
    if (got == nullptr || !same_value(*got, value_of<T>(entry))) {
      if (wrong++ < 3) ADD_FAILURE() << "branch " << name << " entry " << entry;
    }
    ++entry;
  }
  EXPECT_EQ(wrong, 0) << "branch " << name;
  // The loop ends at the end of the chain, not at an entry it could not read.
  EXPECT_TRUE(testing_support::at_end_of_chain(reader.GetEntryStatus()))
      << name << ": status " << reader.GetEntryStatus();
  return entry;
}

class WrittenTreeRead : public testing::TestWithParam<Case> {};

TEST_P(WrittenTreeRead, EveryValueOfEveryTypeReadsBack) {
  const Case& c = GetParam();
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "every.root").string();
  // Enough entries for many baskets in every branch and a last, partial one.
  constexpr std::int64_t kEntries = 70001;
  root_writer::WriterOptions options;
  options.compression = {c.algorithm, c.level};
  options.shared_basket_boundaries = c.shared_baskets;
  if (c.large_layout) options.big_file_start = 1000;
  if (c.rntuple) {
#ifdef READS_WITH_INSTALLED_ROOT
    GTEST_SKIP() << "ROOT's TChain reads no RNTuple; our subset does";
#endif
    // Pages of 1000 entries and a partial last one, clusters of 7 pages.
    root_writer_tests::write_every_type_as_rntuple(path, "Every", kEntries, options, {1000, 7000});
  } else {
    root_writer_tests::write_every_type(path, "Every", kEntries, options);
  }

  TChain chain("Every");
  ASSERT_EQ(chain.Add(path.c_str()), 1);
  EXPECT_EQ(chain.GetEntries(), kEntries);
  EXPECT_EQ(check_branch<Char_t>(path, "B"), kEntries);
  EXPECT_EQ(check_branch<UChar_t>(path, "b"), kEntries);
  EXPECT_EQ(check_branch<Short_t>(path, "S"), kEntries);
  EXPECT_EQ(check_branch<UShort_t>(path, "s"), kEntries);
  EXPECT_EQ(check_branch<Int_t>(path, "I"), kEntries);
  EXPECT_EQ(check_branch<UInt_t>(path, "i"), kEntries);
  EXPECT_EQ(check_branch<Long64_t>(path, "L"), kEntries);
  EXPECT_EQ(check_branch<ULong64_t>(path, "l"), kEntries);
  EXPECT_EQ(check_branch<Float_t>(path, "F"), kEntries);
  EXPECT_EQ(check_branch<Double_t>(path, "D"), kEntries);
  EXPECT_EQ(check_branch<Bool_t>(path, "O"), kEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Compressions, WrittenTreeRead,
    testing::Values(Case{"none", Algorithm::none, 0, true, false},
                    Case{"zlib1", Algorithm::zlib, 1, true, false},
                    Case{"zlib9_own_baskets", Algorithm::zlib, 9, false, false},
                    Case{"lzma1", Algorithm::lzma, 1, true, false},
                    Case{"lz4_1", Algorithm::lz4, 1, true, false},
                    Case{"lz4_high_own_baskets", Algorithm::lz4, 9, false, false},
                    Case{"zstd1", Algorithm::zstd, 1, true, false},
                    Case{"zlib_level0", Algorithm::zlib, 0, true, false},
                    Case{"none_large_layout", Algorithm::none, 0, true, true},
                    Case{"zstd_large_layout_own_baskets", Algorithm::zstd, 3, false, true},
                    Case{"rntuple_none", Algorithm::none, 0, true, false, true},
                    Case{"rntuple_zlib1", Algorithm::zlib, 1, true, false, true},
                    Case{"rntuple_lzma1", Algorithm::lzma, 1, true, false, true},
                    Case{"rntuple_lz4_1", Algorithm::lz4, 1, true, false, true},
                    Case{"rntuple_zstd_large_layout", Algorithm::zstd, 3, true, true, true}),
    case_name);

TEST(WrittenTreeReadEmpty, TreeWithoutEntriesReadsAsEmpty) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "empty.root").string();
  root_writer_tests::write_every_type(path, "Every", 0, {});
  TChain chain("Every");
  ASSERT_EQ(chain.Add(path.c_str()), 1);
  EXPECT_EQ(chain.GetEntries(), 0);
  EXPECT_EQ(check_branch<Double_t>(path, "D"), 0);
}

}  // namespace
