#include "qel_root_subset/EntryLineCount.h"

#include <gtest/gtest.h>

#include <string>

#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/TextTreeFile.h"

namespace {

using qel_root_subset::count_entry_lines;
using qel_root_subset::TextTreeFile;

// Counts the entry lines of `path` with `threads` threads from where its rows start.
std::optional<long long> count_with(const std::string& path, unsigned threads) {
  TextTreeFile file;
  EXPECT_TRUE(file.open(path));
  return count_entry_lines(path, file.position(), threads);
}

// Rows of uneven length with comments, blank lines, '\r\n' endings and no final
// newline, so that range edges fall everywhere: inside rows, on '\n', on blanks.
std::string uneven_rows(int rows) {
  std::string text = "# sample\n\nx/D:n/I\n";
  for (int i = 0; i < rows; ++i) {
    text += std::to_string(i * 1.5) + std::string(static_cast<std::size_t>(i % 7), ' ') + " " +
            std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
    if (i % 11 == 0) text += "# note\n   \n";
  }
  text += "7 8";
  return text;
}

TEST(EntryLineCount, CountsEveryEntryLineOnceWhereverTheRangesSplitTheFile) {
  testing_support::TempDir dir;
  for (int rows : {0, 1, 2, 37, 400}) {
    const auto path = dir.write("rows.txt", uneven_rows(rows)).string();
    for (unsigned threads = 1; threads <= 9; ++threads) {
      SCOPED_TRACE("rows " + std::to_string(rows) + ", threads " + std::to_string(threads));
      EXPECT_EQ(count_with(path, threads), rows + 1);
    }
  }
}

TEST(EntryLineCount, CountsAMalformedRowAsAnEntryLine) {
  // The values are read later, once; the read names the bad row.
  testing_support::TempDir dir;
  std::string text = uneven_rows(300);
  text.insert(text.find('\n', text.size() / 2) + 1, "1 x\n");
  const auto path = dir.write("bad.txt", text).string();
  for (unsigned threads : {1u, 2u, 5u}) EXPECT_EQ(count_with(path, threads), 302);
}

// A file large enough to be counted and parsed by several threads names its
// first bad row, numbered over the whole file, when that row is read, after
// every entry before it.
TEST(EntryLineCount, TheReadNamesTheFirstBadRowOfALargeFile) {
  testing_support::TempDir dir;
  std::string text = "Energy/D:Flange/I\n";
  const std::string row = "1234.5678901234 12\n";
  const long rows = static_cast<long>((std::size_t{20} << 20) / row.size());
  text.reserve(static_cast<std::size_t>(rows + 2) * row.size());
  for (long i = 0; i < rows; ++i) text += row;
  text += "1.5 abc\n";
  text += row;
  const auto bad = dir.write("bad.txt", text);

  TChain chain("T");
  EXPECT_EQ(chain.Add(bad.c_str(), 0), 1);
  EXPECT_EQ(chain.GetEntries(), rows + 2);
  TTreeReader reader(&chain);
  TTreeReaderValue<int> flange(reader, "Flange");
  long read = 0;
  std::string error;
  try {
    while (reader.Next()) ++read;
  } catch (const qel_root_subset::TextTreeError& e) {
    error = e.what();
  }
  EXPECT_EQ(read, rows);
  EXPECT_EQ(error, bad.string() + ":" + std::to_string(rows + 2) +
                       ": value 'abc' of branch Flange is not an integer (I)");
}

}  // namespace
