/*
 * Checks the hit list reader on text held in memory, and once on a real file: which lines become
 * hits, which input is refused and with what exact message, and that long input survives being
 * read in pieces. Read wraps a string in a stream under a fixed file name, so messages can be
 * compared whole. Repeated pads a text up to a chosen byte offset. Hits are compared field by
 * field once their count has been checked, so indexing stays inside both lists.
 */
#include "HitList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ProgramError.h"
#include "TempDir.h"

namespace {

// No file is opened here: the name is only the label that error messages begin with.
std::vector<Hit> Read(const std::string& text) {
  std::istringstream in(text);
  return read_hit_list(in, "hits.txt");
}

TEST(HitList, ReadsOneHitALineSkippingCommentsAndBlankLines) {
  const auto hits = Read(
      "# flange crystal segment energy\n"
      "12 0 1 1\n"
      "\n"
      "  \t\n"
      "1\t3  4 0.662   # Cs-137\r\n"
      "18 2 2 1.17e3\n"
      "5 1 3 2");  // no final line feed
  ASSERT_EQ(hits.size(), 4u);
  // 1.17e3 in the text and 1170 here are the same double, so the energies can be compared exactly.
  const Hit expected[] = {{12, 0, 1, 1}, {1, 3, 4, 0.662}, {18, 2, 2, 1170}, {5, 1, 3, 2}};
  for (size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hits[i].flange, expected[i].flange);
    EXPECT_EQ(hits[i].crystal, expected[i].crystal);
    EXPECT_EQ(hits[i].segment, expected[i].segment);
    EXPECT_EQ(hits[i].energy, expected[i].energy);
  }
  EXPECT_TRUE(Read("# nothing but comments\n\n").empty());
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct BadLineCase {
  std::string text;
  std::string message;
};

TEST(HitList, BadLineIsAnErrorNamingTheFileAndLine) {
  const BadLineCase cases[] = {
      {"12 0 1 1\n\n12 0 1\n",
       "hits.txt:3: expected 4 values (flange crystal segment energy), found 3"},
      {"12 0 1 1 5\n", "hits.txt:1: expected 4 values (flange crystal segment energy), found 5"},
      {"12 0 1 # 1\n", "hits.txt:1: expected 4 values (flange crystal segment energy), found 3"},
      {"12,0,1,1\n", "hits.txt:1: expected 4 values (flange crystal segment energy), found 1"},
      {"0 0 1 1\n", "hits.txt:1: flange 0 is outside 1 to 18"},
      {"19 0 1 1\n", "hits.txt:1: flange 19 is outside 1 to 18"},
      {"12 4 1 1\n", "hits.txt:1: crystal 4 is outside 0 to 3"},
      {"12 -1 1 1\n", "hits.txt:1: crystal -1 is outside 0 to 3"},
      {"12 0 5 1\n", "hits.txt:1: segment 5 is outside 1 to 4"},
      {"12.5 0 1 1\n", "hits.txt:1: flange '12.5' is not a whole number"},
      {"12 x 1 1\n", "hits.txt:1: crystal 'x' is not a whole number"},
      {"12 0 99999999999999999999 1\n",
       "hits.txt:1: segment '99999999999999999999' is not a whole number"},
      {"12 0 1 0\n", "hits.txt:1: energy '0' is not a positive number"},
      {"12 0 1 -1\n", "hits.txt:1: energy '-1' is not a positive number"},
      {"12 0 1 nan\n", "hits.txt:1: energy 'nan' is not a positive number"},
      {"12 0 1 inf\n", "hits.txt:1: energy 'inf' is not a positive number"},
      {"12 0 1 1MeV\n", "hits.txt:1: energy '1MeV' is not a positive number"},
      // A file that is no hit list: a NUL byte stops the reading where it is.
      {std::string("12 0 1 1\n12 0\0 1 1\n", 19),
       "hits.txt:2: byte 14 is a NUL byte: the file is not text; "
       "check that this is the hit list"},
      // The same past the end of the first piece read, in a line that began before it.
      {Repeated("12 0 1 1\n", 7281) + "12 0 1 1" + std::string(10, ' ') + '\0' + "\n",
       "hits.txt:7282: byte 65548 is a NUL byte: the file is not text; check that this is the "
       "hit list"},
      {std::string(1, '\0'),
       "hits.txt:1: byte 1 is a NUL byte: the file is not text; check "
       "that this is the hit list"},
      {"12 0 1 1\n" + std::string(kMaxHitLine + 1, ' ') + "12 0 1 1\n",
       "hits.txt:2: line is longer than 65536 bytes; check that this is the hit list"},
      // A long word is quoted by its first 40 bytes and its length.
      {"12 0 1 " + std::string(60000, 'x') + "\n",
       "hits.txt:1: energy '" + std::string(40, 'x') +
           "... (60000 bytes)' is not a positive number"},
      {std::string(50, '0') + "19 0 1 1\n",
       "hits.txt:1: flange " + std::string(40, '0') + "... (52 bytes) is outside 1 to 18"},
      {"12 \x01\xff 1 1\n", "hits.txt:1: crystal '\\x01\\xff' is not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      Read(c.text);
      // Reached only if the bad text was accepted.
      ADD_FAILURE() << "no error";
    } catch (const exogam::Error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// Lines are read in pieces: those cut by a piece's end, and a last line without
// its line feed, read as any other.
TEST(HitList, ALongListReadsEveryLineWhereverThePiecesEnd) {
  std::string text;
  std::vector<Hit> expected;
  for (int i = 0; i < 30000; ++i) {
    const Hit hit{static_cast<short>(1 + i % 18), static_cast<short>(i % 4),
                  static_cast<short>(1 + i % 4), 0.5 + i};
    expected.push_back(hit);
    // A tab after every third flange and a comment with a blank line after every seventh hit vary
    // the line lengths, so pieces end at different places within a line. A whole number plus .5 is
    // exact in binary here, so energies need no tolerance.
    text += std::to_string(hit.flange) + (i % 3 ? " " : "\t ") + std::to_string(hit.crystal) + " " +
            std::to_string(hit.segment) + " " + std::to_string(i) + ".5" +
            (i % 7 ? "\n" : "  # comment\n\n");
  }
  // The last i, 29999, leaves remainder 4 when divided by 7, so its line ends in a single line
  // feed, and removing that leaves a last line without one.
  text.pop_back();
  ASSERT_GT(text.size(), 3u * 65536);
  testing_support::TempDir dir;
  const auto file = dir.write("hits.txt", text);
  for (const auto& hits : {Read(text), read_hit_list_file(file.string())}) {
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(hits[i].flange, expected[i].flange);
      EXPECT_EQ(hits[i].crystal, expected[i].crystal);
      EXPECT_EQ(hits[i].segment, expected[i].segment);
      EXPECT_EQ(hits[i].energy, expected[i].energy);
    }
  }
}

}  // namespace
