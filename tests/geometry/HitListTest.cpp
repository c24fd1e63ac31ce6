#include "HitList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ProgramError.h"

namespace {

std::vector<Hit> Read(const std::string& text) {
  std::istringstream in(text);
  return ReadHitList(in, "hits.txt");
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

struct BadLineCase {
  const char* text;
  const char* message;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Read(c.text);
      ADD_FAILURE() << "no error";
    } catch (const exogam::Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
