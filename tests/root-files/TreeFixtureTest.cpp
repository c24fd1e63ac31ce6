// The tree fixtures the framework and program tests write as ROOT files, read
// back through ROOT's interface (ROOT or our subset): every type holds the
// values its text gave, rows repeat in order, zlib baskets read like raw ones,
// and text that is no tree is refused rather than written wrong.
#include <gtest/gtest.h>

#include <TChain.h>
#include <TLeaf.h>
#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::TempDir;
using testing_support::TreeFixtureOptions;
using testing_support::write_tree;

// The values of branch `branch` of type T in tree `tree` of `path`, in entry order.
template <typename T>
std::vector<T> read_values(const std::string& path, const std::string& branch,
                           const std::string& tree = "SimulatedTree") {
  TChain chain(tree.c_str());
  chain.Add(path.c_str());
  TTreeReader reader(&chain);
  TTreeReaderValue<T> value(reader, branch.c_str());
  std::vector<T> values;
  while (reader.Next()) values.push_back(*value);
  EXPECT_EQ(static_cast<Long64_t>(values.size()), chain.GetEntries()) << "the reader stopped early";
  return values;
}

std::string type_name_of(const std::string& path, const std::string& branch) {
  TChain chain("SimulatedTree");
  chain.Add(path.c_str());
  chain.LoadTree(0);
  TLeaf* leaf = chain.GetLeaf(branch.c_str());
  return leaf == nullptr ? "" : leaf->GetTypeName();
}

TEST(TreeFixture, EveryTypeHoldsTheValuesOfItsText) {
  TempDir dir;
  // Per type: the extremes, a negative or fractional value, and a middle one.
  const auto path = write_tree(dir, "types.root",
                               "B/B:b/b:S/S:s/s:I/I:i/i:L/L:l/l:F/F:D/D:O/O\n"
                               "-128 0 -32768 0 -2147483648 0 -9223372036854775808 0 -1.5 -0.25 0\n"
                               "127 255 32767 65535 2147483647 4294967295 9223372036854775807 "
                               "18446744073709551615 3.4e38 1e300 1\n"
                               "  # a comment, then a blank line, are no entries\n"
                               "\n"
                               "+7 8 -9 10 -11 12 -13 14 0.1 0.1 1\n")
                        .string();
  EXPECT_EQ(read_values<Char_t>(path, "B"), (std::vector<Char_t>{-128, 127, 7}));
  EXPECT_EQ(read_values<UChar_t>(path, "b"), (std::vector<UChar_t>{0, 255, 8}));
  EXPECT_EQ(read_values<Short_t>(path, "S"), (std::vector<Short_t>{-32768, 32767, -9}));
  EXPECT_EQ(read_values<UShort_t>(path, "s"), (std::vector<UShort_t>{0, 65535, 10}));
  EXPECT_EQ(read_values<Int_t>(path, "I"),
            (std::vector<Int_t>{std::numeric_limits<Int_t>::min(), 2147483647, -11}));
  EXPECT_EQ(read_values<UInt_t>(path, "i"), (std::vector<UInt_t>{0, 4294967295u, 12}));
  EXPECT_EQ(read_values<Long64_t>(path, "L"),
            (std::vector<Long64_t>{std::numeric_limits<Long64_t>::min(),
                                   std::numeric_limits<Long64_t>::max(), -13}));
  EXPECT_EQ(read_values<ULong64_t>(path, "l"),
            (std::vector<ULong64_t>{0, std::numeric_limits<ULong64_t>::max(), 14}));
  EXPECT_EQ(read_values<Float_t>(path, "F"), (std::vector<Float_t>{-1.5f, 3.4e38f, 0.1f}));
  EXPECT_EQ(read_values<Double_t>(path, "D"), (std::vector<Double_t>{-0.25, 1e300, 0.1}));
  EXPECT_EQ(read_values<Bool_t>(path, "O"), (std::vector<Bool_t>{false, true, true}));
  EXPECT_EQ(type_name_of(path, "l"), "ULong64_t");
  EXPECT_EQ(type_name_of(path, "O"), "Bool_t");
}

TEST(TreeFixture, UntypedNamesTakeTheTypeBeforeThemOrFloat) {
  TempDir dir;
  const auto path = write_tree(dir, "untyped.root", "A:B/D:C:D/I:E\n1.5 2.5 3.5 4 5\n").string();
  const std::pair<const char*, const char*> expected[] = {
      {"A", "Float_t"}, {"B", "Double_t"}, {"C", "Double_t"}, {"D", "Int_t"}, {"E", "Int_t"}};
  for (const auto& [branch, type] : expected) {
    SCOPED_TRACE(branch);
    EXPECT_EQ(type_name_of(path, branch), type);
  }
  EXPECT_EQ(read_values<Double_t>(path, "C"), (std::vector<Double_t>{3.5}));
  EXPECT_EQ(read_values<Int_t>(path, "E"), (std::vector<Int_t>{5}));
}

TEST(TreeFixture, RepeatedRowsInZlibBasketsChainInOrder) {
  TempDir dir;
  TreeFixtureOptions options;
  options.tree = "GammaTree";
  options.zlib = true;
  options.repeat = 20000;  // several baskets
  const auto big = write_tree(dir, "big.root", "Energy/D:Flange/I\n5 1\n6 2\n7 3\n", options);
  const auto small = write_tree(dir, "small.root", "Energy/D:Flange/I\n8 4\n", {"GammaTree"});

  TChain chain("GammaTree");
  chain.Add(big.c_str());
  chain.Add(small.c_str());
  TTreeReader reader(&chain);
  TTreeReaderValue<Double_t> energy(reader, "Energy");
  TTreeReaderValue<Int_t> flange(reader, "Flange");
  Long64_t entry = 0;
  while (reader.Next()) {
    const bool last = entry == 60000;
    const int expected_flange = last ? 4 : static_cast<int>(entry % 3) + 1;
    ASSERT_EQ(*flange, expected_flange) << "entry " << entry;
    ASSERT_EQ(*energy, expected_flange + 4.0) << "entry " << entry;
    ++entry;
  }
  EXPECT_EQ(entry, 60001);
  // Compression makes the repeated rows far smaller than their raw 12 bytes each.
  EXPECT_LT(std::filesystem::file_size(big), 60000u * 12 / 10);
}

TEST(TreeFixture, EmptyTreeIsFoundAndHoldsNoEntry) {
  TempDir dir;
  const auto path = write_tree(dir, "empty.root", "Energy/D:Flange/I\n").string();
  TChain chain("SimulatedTree");
  ASSERT_EQ(chain.Add(path.c_str(), 0), 1);
  EXPECT_EQ(chain.GetEntries(), 0);
}

TEST(TreeFixture, TextThatIsNoTreeIsRefused) {
  const char* const cases[] = {
      "",                      // no description
      "# only a comment\n\n",  // no description either
      "Name/C:X/D\na 1\n",     // a string: the writer holds numbers only
      "X/Q\n1\n",              // no such type
      "X/DD\n1\n",             // a malformed type
      "X/D::Y/D\n1 2\n",       // a branch without a name
      "X/D:Y/I\n1\n",          // too few values
      "X/D:Y/I\n1 2 3\n",      // too many
      "X/I\n2147483648\n",     // out of range for the type
      "X/s\n-1\n",             // negative for an unsigned type
      "X/B\n128\n",            // beyond a Char_t
      "X/I\n1.5\n",            // a fraction for an integer
      "X/D\n1e999\n",          // beyond a double
      "X/O\n2\n",              // a bool is 0 or 1
      "X/D\nabc\n",            // no number
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    TempDir dir;
    EXPECT_THROW(write_tree(dir, "bad.root", text), std::invalid_argument);
  }
}

}  // namespace
