/*
 * Reads small text trees row by row through TextTreeFile, with buffers from one byte to 1 MiB, and
 * checks the values and the exact error texts. A file is opened with open, which returns false and
 * leaves the reason in error() if the file cannot be opened, or with open_tree, which throws
 * TextTreeError when there is no tree. After that each read_entry takes the next row, returning
 * false at the end and throwing on a malformed one.
 */
#include "qel_root_subset/TextTreeFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "qel_root_subset/LineReader.h"
#include "qel_root_subset/TextTreeError.h"

namespace {

using qel_root_subset::Slot;
using qel_root_subset::TextTreeError;
using qel_root_subset::TextTreeFile;

// All values of a file with branches x/D:n/I, read with a buffer of `buffer_size` bytes.
std::vector<std::pair<double, int>> read_all(const std::string& path, std::size_t buffer_size) {
  TextTreeFile file(buffer_size);
  file.open_tree(path, "T");
  std::vector<std::pair<double, int>> rows;
  // read_entry gets only a pointer, so the array needs a slot for each branch, in the order of the
  // description: x first, then n.
  Slot values[2];
  while (file.read_entry(values)) rows.emplace_back(values[0].as_double, values[1].as_int);
  return rows;
}

TEST(TextTreeFile, ReadsRowsThatStraddleBufferBoundaries) {
  testing_support::TempDir dir;
  std::string text = "# a comment longer than the smallest buffer below\nx/D:n/I\n";
  std::vector<std::pair<double, int>> expected;
  // Multiples of 0.125 need at most three decimals and std::to_string writes six, so the text
  // gives back the same double and exact comparison works.
  for (int i = 0; i < 200; ++i) {
    expected.emplace_back(i * 0.125, -i);
    text += std::to_string(i * 0.125) + " " + std::to_string(-i) + "\n";
  }
  text += "1234567890.5    7";  // last row without a newline
  expected.emplace_back(1234567890.5, 7);
  const auto path = dir.write("t.txt", text);
  // One byte puts a boundary between any two characters; 1 MiB holds the whole file at once.
  for (std::size_t buffer_size :
       {std::size_t{1}, std::size_t{7}, std::size_t{16}, std::size_t{1000}, std::size_t{1} << 20}) {
    SCOPED_TRACE(buffer_size);
    EXPECT_EQ(read_all(path.string(), buffer_size), expected);
  }
}

TEST(TextTreeFile, ReadsCrlfFilesWithBlankAndCommentLines) {
  testing_support::TempDir dir;
  // A blank line, an indented comment, a leading tab and a trailing space must leave just two
  // rows. The buffer of 5 is shorter than the description line.
  const auto path = dir.write("crlf.txt", "x/D:n/I\r\n1.5 2\r\n\r\n  # note\r\n\t-3 4 \r\n");
  const std::vector<std::pair<double, int>> expected = {{1.5, 2}, {-3.0, 4}};
  EXPECT_EQ(read_all(path.string(), 5), expected);
}

TEST(TextTreeFile, NamesFileAndPhysicalLineOfAMalformedRow) {
  testing_support::TempDir dir;
  const auto path = dir.write("run.txt", "# simulated\n\nx/D:n/I\n1 2\n# gap\n\n3 4.5\n");
  TextTreeFile file(8);
  file.open_tree(path.string(), "T");
  // With nullptr the row is checked and passed over without storing its values; a malformed row
  // still throws, as the next call shows.
  EXPECT_TRUE(file.read_entry(nullptr));
  try {
    file.read_entry(nullptr);
    FAIL() << "no error for line 7";
  } catch (const TextTreeError& e) {
    EXPECT_EQ(std::string(e.what()),
              path.string() + ":7: value '4.5' of branch n is not an integer (I)");
  }
}

TEST(TextTreeFile, HoldsNoTreeWithoutADescriptionLine) {
  testing_support::TempDir dir;
  // The last text does contain a description, but after a row of numbers, and it is not searched
  // for there.
  const char* const texts[] = {"", "\n\n", "# only\n# comments\n", "1.5 2\nx/D:n/I\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto path = dir.write("none.txt", text);
    TextTreeFile file;
    // Lacking a tree is no failure to open: open succeeds and has_tree is false, while open_tree
    // on the same file throws.
    ASSERT_TRUE(file.open(path.string()));
    EXPECT_FALSE(file.has_tree());
    try {
      file.open_tree(path.string(), "SimulatedTree");
      FAIL() << "no error";
    } catch (const TextTreeError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string() + ": holds no tree 'SimulatedTree'"),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(TextTreeFile, RefusesALineLongerThanTheLimitWithItsNumber) {
  testing_support::TempDir dir;
  // The overlong line is the third and has no newline. The good row before it must still be read.
  const auto path = dir.write(
      "long.txt", "x/D:n/I\n1 2\n" + std::string(qel_root_subset::LineReader::kMaxLineLength, '7'));
  TextTreeFile file(1024);
  file.open_tree(path.string(), "T");
  EXPECT_TRUE(file.read_entry(nullptr));
  try {
    file.read_entry(nullptr);
    FAIL() << "no error for line 3";
  } catch (const TextTreeError& e) {
    EXPECT_EQ(std::string(e.what()),
              path.string() + ":3: line is longer than 16 MiB; is this a text tree?");
  }
}

TEST(TextTreeFile, ReportsAFileThatCannotBeOpened) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "missing.txt").string();
  TextTreeFile file;
  // Unlike open_tree on a file without a tree, open reports by its return value and error(),
  // without an exception.
  EXPECT_FALSE(file.open(path));
  EXPECT_EQ(file.error(), "cannot open '" + path + "': No such file or directory");
}

}  // namespace
