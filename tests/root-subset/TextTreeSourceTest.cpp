/*
 * Reads text trees through TextTreeSource with several thread counts and chunk sizes, and expects
 * the same values and errors from each. A source is built from a path, a tree name, the number of
 * entries it should hold, a WorkerPool and a chunk size. bind gives a pointer for one branch, and
 * each read(entry) then puts that entry's value behind the pointer. A bad row or a file with too
 * few entries throws TextTreeError from read.
 */
#include "qel_root_subset/TextTreeSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/WorkerPool.h"

namespace {

using qel_root_subset::TextTreeError;
using qel_root_subset::TextTreeSource;
using qel_root_subset::WorkerPool;

// Rows of uneven length with comments, blank lines, '\r\n' endings and no final
// newline, so that chunk edges fall everywhere.
std::string uneven_rows(int rows) {
  std::string text = "# sample\n\nx/D:n/I\n";
  for (int i = 0; i < rows; ++i) {
    // n is the row number, so a value tells which entry was really read. Up to six extra blanks
    // vary the length of the rows.
    text += std::to_string(i * 1.5) + std::string(static_cast<std::size_t>(i % 7), ' ') + " " +
            std::to_string(i) + (i % 5 == 0 ? "\r\n" : "\n");
    if (i % 11 == 0) text += "# note\n   \n";
  }
  // The closing row makes rows + 1 entries, and its n is 8, not the row number.
  return text + "7 8";
}

// n holds the values read before the first error; error stays empty when every entry was read.
struct Read {
  std::vector<int> n;
  std::string error;
};

// Reads the entries `order` of branch n, until the first error.
Read read(const std::string& path, long long entries, const std::vector<long long>& order,
          WorkerPool& pool, std::size_t chunk_size) {
  // Built and bound outside the try block, so an exception from either fails the test instead of
  // landing in result.error.
  TextTreeSource source(path, "T", entries, pool, chunk_size);
  const int* n = static_cast<const int*>(source.bind("n", 'I'));
  Read result;
  try {
    for (const long long entry : order) {
      source.read(entry);
      // The pointer from bind stays the same while read changes what it points to, so the value is
      // copied before the next read.
      result.n.push_back(*n);
    }
  } catch (const TextTreeError& e) {
    result.error = e.what();
  }
  return result;
}

struct Layout {
  unsigned threads;
  std::size_t chunk_size;
};

// The first layout is the plain case, one thread and a chunk larger than the sample files. Chunks
// of 7 bytes are shorter than the generated rows, so rows have to be put together across chunk
// edges.
constexpr Layout kLayouts[] = {{1, 1 << 20}, {1, 7}, {3, 7}, {3, 64}, {4, 300}};

TEST(TextTreeSource, ParsesAheadInChunksTheValuesOfAOneThreadRead) {
  testing_support::TempDir dir;
  const auto path = dir.write("rows.txt", uneven_rows(400)).string();
  std::vector<long long> forward(401);
  for (long long i = 0; i < 401; ++i) forward[static_cast<std::size_t>(i)] = i;
  // Starts at the last entry, returns to the first, then steps back by one, repeats an entry and
  // jumps far both ways.
  const std::vector<long long> jumps = {400, 0, 200, 199, 201, 3, 3, 399, 1};
  // Entries 0 to 399 hold their own number, so they are copied from forward; entry 400 is the
  // closing row with n = 8.
  std::vector<int> expected(forward.begin(), forward.end() - 1);
  expected.push_back(8);
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.threads) + " threads, chunks of " +
                 std::to_string(layout.chunk_size));
    WorkerPool pool(layout.threads);
    const Read all = read(path, 401, forward, pool, layout.chunk_size);
    EXPECT_EQ(all.error, "");
    EXPECT_EQ(all.n, expected);
    std::vector<int> jumped;
    for (const auto entry : jumps) jumped.push_back(expected[static_cast<std::size_t>(entry)]);
    EXPECT_EQ(read(path, 401, jumps, pool, layout.chunk_size).n, jumped);
  }
}

TEST(TextTreeSource, NamesTheFirstBadRowAfterReadingEveryRowBeforeIt) {
  testing_support::TempDir dir;
  std::string text = uneven_rows(300);
  // The position just after the first newline in the second half, which is the start of a line, so
  // the inserted text becomes a row of its own and splits none.
  const std::size_t at = text.find('\n', text.size() / 2) + 1;
  // A line's number is one more than the count of newlines before it. Comments and blank lines
  // count too.
  const long line =
      1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  text.insert(at, "1.5 x\n");
  const auto path = dir.write("bad.txt", text).string();
  // 300 generated rows, the closing row and the inserted one.
  std::vector<long long> forward(302);
  for (long long i = 0; i < 302; ++i) forward[static_cast<std::size_t>(i)] = i;
  std::size_t good_rows = 0;
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.threads) + " threads, chunks of " +
                 std::to_string(layout.chunk_size));
    WorkerPool pool(layout.threads);
    const Read result = read(path, 302, forward, pool, layout.chunk_size);
    EXPECT_EQ(result.error,
              path + ":" + std::to_string(line) + ": value 'x' of branch n is not an integer (I)");
    // The first layout sets the number of rows read before the error and the others must match it:
    // a chunk parsed ahead may not bring the error forward.
    if (good_rows == 0) good_rows = result.n.size();
    EXPECT_EQ(result.n.size(), good_rows);
  }
  // Without this, layouts that all failed at once with no rows would agree and pass.
  EXPECT_GT(good_rows, 100u);
}

TEST(TextTreeSource, SaysSoWhenTheFileHoldsFewerEntriesThanCounted) {
  testing_support::TempDir dir;
  const auto path = dir.write("short.txt", "x/D:n/I\n1 1\n2 2\n").string();
  WorkerPool pool(2);
  // The file's two rows are promised as three entries, so the third read is the one that fails.
  EXPECT_EQ(read(path, 3, {0, 1, 2}, pool, 4).error,
            path +
                ": holds 2 entries, fewer than the 3 counted when it was added; was it "
                "changed since?");
}

// A row's value of column `column` in the wide tree below.
int wide_value(int row, int column) {
  // One digit for each value; row 1, column 2 gives 9. Stepping one row or one column always
  // changes the digit, so a read that is off by one is noticed.
  return (row * 7 + column) % 10;
}

TEST(TextTreeSource, ReadsATreeOfFortyThousandColumnsChunkByChunk) {
  constexpr int kColumns = 40000;
  constexpr int kRows = 100;
  std::string text;
  for (int c = 0; c < kColumns; ++c) text += (c > 0 ? ":c" : "c") + std::to_string(c) + "/I";
  text += '\n';
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // A digit and a separator for each column make every row exactly 80000 bytes.
      text += static_cast<char>('0' + wide_value(r, c));
      text += c + 1 < kColumns ? ' ' : '\n';
    }
  }
  testing_support::TempDir dir;
  const auto path = dir.write("wide.txt", text).string();  // 8 MB, some 80 kB a row
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // Declared before the source that refers to it, so the pool is destroyed after the source.
    WorkerPool pool(threads);
    TextTreeSource source(path, "T", kRows, pool, qel_root_subset::TextChunks::kDefaultChunkSize);
    // The first two columns, one well inside and the last, so a drift in column positions along
    // the row shows up.
    const int columns[] = {0, 1, 12345, kColumns - 1};
    std::vector<const int*> values;
    for (const int c : columns)
      values.push_back(static_cast<const int*>(source.bind("c" + std::to_string(c), 'I')));
    for (int r = 0; r < kRows; ++r) {
      source.read(r);
      for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(*values[i], wide_value(r, columns[i]))
            << "row " << r << ", column " << columns[i];
    }
  }
}

}  // namespace
