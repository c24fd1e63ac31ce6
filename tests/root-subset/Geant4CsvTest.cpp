// Geant4's CSV ntuples read through the subset: each column type as its ROOT
// leaf, strings and vectors as leaves that cannot be bound, any separator,
// the tree name a file answers to, and rows read in chunks and counted on
// several threads where every line is a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrorOf.h"
#include "TLeaf.h"
#include "TTree.h"
#include "TempDir.h"
#include "qel_root_subset/EntryLineCount.h"
#include "qel_root_subset/Geant4CsvFormat.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/TextTreeFile.h"
#include "qel_root_subset/TextTreeSource.h"
#include "qel_root_subset/TreeSource.h"
#include "qel_root_subset/WorkerPool.h"

namespace {

using qel_root_subset::count_tree_entries;
using qel_root_subset::TextTreeSource;
using qel_root_subset::WorkerPool;
using testing_support::TempDir;

// The commented header Geant4 writes, with title T, separator `separator`,
// vector separator ';' and one "#column <type> <name>" per entry of `columns`.
std::string header(const std::vector<std::string>& columns, int separator = 44) {
  std::string text = "#class tools::wcsv::ntuple\n#title T\n#separator " +
                     std::to_string(separator) + "\n#vector_separator 59\n";
  for (const auto& column : columns) text += "#column " + column + "\n";
  return text;
}

// The value of the bound slot at `address` for a column of letter `letter`.
long double value_at(const void* address, char letter) {
  switch (letter) {
    case 'B':
      return *static_cast<const signed char*>(address);
    case 'b':
      return *static_cast<const unsigned char*>(address);
    case 'S':
      return *static_cast<const short*>(address);
    case 's':
      return *static_cast<const unsigned short*>(address);
    case 'I':
      return *static_cast<const int*>(address);
    case 'i':
      return *static_cast<const unsigned int*>(address);
    case 'L':
      return static_cast<long double>(*static_cast<const long long*>(address));
    case 'l':
      return static_cast<long double>(*static_cast<const unsigned long long*>(address));
    case 'F':
      return *static_cast<const float*>(address);
    case 'D':
      return *static_cast<const double*>(address);
    case 'O':
      return *static_cast<const bool*>(address);
  }
  ADD_FAILURE() << "no letter " << letter;
  return 0;
}

TEST(Geant4Csv, ReadsEveryScalarColumnTypeAsItsRootLeaf) {
  struct Case {
    const char* word;
    const char* type_name;  // the leaf's, as ROOT names it
    char letter;            // what a TTreeReaderValue of that type binds
    const char* cell;
    long double value;
  };
  // Extremes and values a wrong type would change: a char is the byte itself,
  // one above 127 tells a signed char from an unsigned one.
  const Case cases[] = {
      {"char", "Char_t", 'B', "A", 65},
      {"uchar", "UChar_t", 'b', "\xc8", 200},
      {"short", "Short_t", 'S', "-32768", -32768},
      {"ushort", "UShort_t", 's', "65535", 65535},
      {"int", "Int_t", 'I', "-2147483648", -2147483648.0L},
      {"uint", "UInt_t", 'i', "4294967295", 4294967295.0L},
      {"int64", "Long64_t", 'L', "-9223372036854775807", -9223372036854775807.0L},
      {"uint64", "ULong64_t", 'l', "18446744073709551615", 18446744073709551615.0L},
      {"float", "Float_t", 'F', "0.1", 0.1f},
      {"double", "Double_t", 'D', "1.2e+06", 1.2e6},
      {"bool", "Bool_t", 'O', "1", 1},
  };
  TempDir dir;
  std::vector<std::string> columns;
  std::string row;
  for (const auto& c : cases) {
    columns.push_back(std::string(c.word) + " " + c.word);
    row += (row.empty() ? "" : ",") + std::string(c.cell);
  }
  const std::string path = dir.write("run_nt_T.csv", header(columns) + row + "\n").string();
  ASSERT_EQ(count_tree_entries(path, "T", true), 1);
  TextTreeSource source(path, "T", 1);
  TTree tree(source.model());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    TLeaf* leaf = tree.GetLeaf(c.word);
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->GetTypeName(), c.type_name);
    EXPECT_TRUE(qel_root_subset::is_single_value_leaf(leaf->model()));
  }
  std::vector<const void*> bound;
  for (const auto& c : cases) bound.push_back(source.bind(c.word, c.letter));
  source.read(0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].word);
    ASSERT_NE(bound[i], nullptr);
    EXPECT_EQ(value_at(bound[i], cases[i].letter), cases[i].value);
  }
}

TEST(Geant4Csv, StringAndVectorColumnsAreLeavesThatCannotBeBound) {
  struct Case {
    const char* column;
    const char* kind;  // what is_single_value_leaf says it is
    char letter;       // a letter a caller might ask it as
  };
  const Case cases[] = {
      {"string s", "a string", 'C'},
      {"double[] v", "an STL container", 'D'},
      {"int[] n", "an STL container", 'I'},
      {"string[] w", "an STL container", 'C'},
  };
  TempDir dir;
  std::vector<std::string> columns = {"double x"};
  for (const auto& c : cases) columns.push_back(c.column);
  // Cells with blanks, the value separator's neighbour ';', and empty vectors.
  const std::string path =
      dir.write("a.csv", header(columns) + "1.5,a b,1;2;3,,x;y\n2.5,,,4,\n").string();
  ASSERT_EQ(count_tree_entries(path, "T", true), 2);
  TextTreeSource source(path, "T", 2);
  TTree tree(source.model());
  for (const auto& c : cases) {
    const std::string name = std::string(c.column).substr(std::string(c.column).find(' ') + 1);
    SCOPED_TRACE(name);
    TLeaf* leaf = tree.GetLeaf(name.c_str());
    ASSERT_NE(leaf, nullptr);
    std::string kind;
    EXPECT_FALSE(qel_root_subset::is_single_value_leaf(leaf->model(), &kind));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(source.bind(name, c.letter), nullptr);
  }
  // The other columns read on.
  const auto* x = static_cast<const double*>(source.bind("x", 'D'));
  ASSERT_NE(x, nullptr);
  source.read(1);
  EXPECT_EQ(*x, 2.5);
}

TEST(Geant4Csv, SplitsRowsAtTheSeparatorTheHeaderGives) {
  struct Case {
    int code;
    std::string row;  // x (int) and y (double)
  };
  const Case cases[] = {
      {44, "7,0.25"},
      {59, "7;0.25"},
      {9, "7\t0.25"},
      {32, "7 0.25"},
      {124, "7|0.25"},
      {0, std::string("7\0"
                      "0.25",
                      6)},
      {44, "7,0.25\r"},  // a Windows line end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    const std::string path =
        dir.write("a.csv", header({"int x", "double y"}, c.code) + c.row + "\n").string();
    ASSERT_EQ(count_tree_entries(path, "T", true), 1);
    TextTreeSource source(path, "T", 1);
    const auto* x = static_cast<const int*>(source.bind("x", 'I'));
    const auto* y = static_cast<const double*>(source.bind("y", 'D'));
    source.read(0);
    EXPECT_EQ(*x, 7);
    EXPECT_EQ(*y, 0.25);
  }
}

TEST(Geant4Csv, AnswersToTheNameInItsFileNameElseToItsTitle) {
  struct Case {
    const char* file;
    const char* asked;
    bool answers;
  };
  // Every file's #title is T.
  const Case cases[] = {
      {"run_nt_Hits.csv", "Hits", true},
      {"run_nt_Hits.csv", "T", false},
      {"run_nt_Hits_t3.csv", "Hits", true},
      {"run_nt_Hits_t3.csv", "Hits_t3", true},
      {"run_nt_Hits_t3.csv", "Hits_t", false},
      {"run_nt_Hits_tx.csv", "Hits_tx", true},
      {"run_nt_Hits_tx.csv", "Hits", false},
      {"a_nt_b_nt_Hits.csv", "Hits", true},
      {"hits.csv", "T", true},
      {"hits.csv", "hits", false},
      {"run_nt_Hits.txt", "T", true},
      {"run_nt_.csv", "T", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.asked);
    TempDir dir;
    const std::string path = dir.write(c.file, header({"int x"}) + "1\n").string();
    const std::string error = error_of([&] { count_tree_entries(path, c.asked, false); });
    if (c.answers) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(count_tree_entries(path, c.asked, true), 1);
    } else {
      EXPECT_NE(
          error.find(path + ": holds no tree '" + c.asked + "': it is the Geant4 CSV ntuple '"),
          std::string::npos)
          << error;
      EXPECT_NE(error_of([&] { TextTreeSource(path, c.asked, 1); }), "");
    }
  }
}

TEST(Geant4Csv, EveryLineIsARowInChunksAndInTheThreadedCount) {
  // A first column of text: rows that are empty or start with '#', which a
  // text tree would skip, each an entry here; chunks a few rows long.
  TempDir dir;
  std::string text = header({"string s", "int n"});
  const int kRows = 500;
  for (int i = 0; i < kRows; ++i)
    text +=
        std::string(i % 3 == 0 ? "" : (i % 3 == 1 ? "#" : "# x")) + "," + std::to_string(i) + "\n";
  const std::string path = dir.write("a.csv", text).string();
  qel_root_subset::TextTreeFile file;
  file.open_tree(path, "T");
  for (const unsigned threads : {1u, 4u}) {
    EXPECT_EQ(qel_root_subset::count_entry_lines(path, file.position(), threads, true), kRows);
  }
  EXPECT_EQ(count_tree_entries(path, "T", true), kRows);
  WorkerPool pool(3);
  TextTreeSource source(path, "T", kRows, pool, 64);
  const auto* n = static_cast<const int*>(source.bind("n", 'I'));
  for (int i = 0; i < kRows; ++i) {
    source.read(i);
    ASSERT_EQ(*n, i);
  }
}

TEST(Geant4Csv, ALastLineWithoutItsNewlineIsRefusedWhenCountedAndWhenRead) {
  TempDir dir;
  const std::string rows = "1\n2\n3";  // the header's 5 lines, then lines 6 to 8
  const std::string path = dir.write("a.csv", header({"int x"}) + rows).string();
  const std::string expected = path + ":8: " + qel_root_subset::cut_line_message();
  EXPECT_EQ(error_of([&] { count_tree_entries(path, "T", true); }), expected);
  // Counted before it was cut: the pass stops at the line.
  WorkerPool pool(2);
  TextTreeSource source(path, "T", 3, pool, 4);
  source.read(1);
  EXPECT_EQ(error_of([&] { source.read(2); }), expected);
  qel_root_subset::TextTreeFile file;
  file.open_tree(path, "T");
  qel_root_subset::Slot value;
  EXPECT_TRUE(file.read_entry(&value));
  EXPECT_TRUE(file.read_entry(&value));
  EXPECT_EQ(error_of([&] { file.read_entry(&value); }), expected);
}

}  // namespace
