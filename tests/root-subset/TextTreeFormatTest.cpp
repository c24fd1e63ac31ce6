/*
 * Checks the two parsers of the text tree format. parse_branch_description turns a description
 * line into a list of names and type letters, or gives no value; parse_row then uses such a list
 * to turn a line of text into slots, or returns false with a message. The order of the list ties
 * them together, since the nth value on a row belongs to the nth branch and the nth slot. The
 * cases are tables run in a loop, with the line as trace, so a failure names its input.
 */
#include "qel_root_subset/TextTreeFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qel_root_subset::Branch;
using qel_root_subset::parse_branch_description;
using qel_root_subset::parse_row;
using qel_root_subset::Slot;

struct DescriptionCase {
  const char* line;
  std::vector<Branch> branches;
};

TEST(BranchDescription, ReadsTypeLettersAndDefaultsMissingTypes) {
  // A branch without a letter takes the type of the branch before it, and the first one takes F:
  // "x:y/I:z" gives F, I, I. Upper and lower case letters are different types, and blanks or a
  // '\r' around the line are dropped.
  const DescriptionCase cases[] = {
      {"Energy/D:Theta/D:Flange/I", {{"Energy", 'D'}, {"Theta", 'D'}, {"Flange", 'I'}}},
      {"x", {{"x", 'F'}}},
      {"x:y/I:z", {{"x", 'F'}, {"y", 'I'}, {"z", 'I'}}},
      {"a/D:b/F:c/I:d/i:e/L:f/l:g/S:h/s:k/O:m/C",
       {{"a", 'D'},
        {"b", 'F'},
        {"c", 'I'},
        {"d", 'i'},
        {"e", 'L'},
        {"f", 'l'},
        {"g", 'S'},
        {"h", 's'},
        {"k", 'O'},
        {"m", 'C'}}},
      {"  \tE_1/D:n2/I \r", {{"E_1", 'D'}, {"n2", 'I'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto branches = parse_branch_description(c.line);
    ASSERT_TRUE(branches.has_value());
    EXPECT_EQ(*branches, c.branches);
  }
}

TEST(BranchDescription, RefusesLinesThatAreNoDescription) {
  // A row of numbers must be refused too, or a file's data could pass for its description. The
  // others have an unknown, doubled or missing type letter, an empty or repeated name, blanks
  // inside the line, or characters a name may not have.
  const char* const lines[] = {"",        "1.5 2.0 3", "Energy/X", "Energy/DD", "Energy/",
                               "a::b",    "a:",        ":a",       "a/D:a/I",   "a b/D",
                               "a/D b/D", "2x/D",      "x[3]/F",   "a/D;b/I",   "/D"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parse_branch_description(line).has_value());
  }
}

// A description of `width` branches b0/I:b1:...; `first` and `second` (when
// not -1) are given the same name.
std::string wide_description(int width, int first = -1, int second = -1) {
  // Only b0 carries a type, which the others inherit. wide_description(3, 0, 2) gives
  // "b0/I:b1:b0".
  std::string line;
  for (int i = 0; i < width; ++i) {
    if (i > 0) line += ':';
    line += "b" + std::to_string(i == second ? first : i);
    if (i == 0) line += "/I";
  }
  return line;
}

TEST(BranchDescription, TakesHundredsOfThousandsOfBranchesAndRefusesAnyTwoOfOneName) {
  // Comparing each name with each other one would take about 12.8 billion comparisons at this
  // width, so a pairwise search for duplicates would show as a very slow test.
  constexpr int kWidth = 160000;
  const auto branches = parse_branch_description(wide_description(kWidth));
  ASSERT_TRUE(branches.has_value());
  ASSERT_EQ(branches->size(), static_cast<std::size_t>(kWidth));
  // The last branch has its type from b0, handed on through all the branches between.
  EXPECT_EQ(branches->back(), (Branch{"b159999", 'I'}));
  // Two names alike at the ends, side by side, and in the middle.
  const std::pair<int, int> twins[] = {{0, kWidth - 1}, {7, 8}, {80000, 80001}, {1, 150000}};
  for (const auto& [first, second] : twins) {
    SCOPED_TRACE(std::to_string(first) + " and " + std::to_string(second));
    // The second argument is optional, as the call above shows, and receives the reason for a
    // refusal.
    std::string why;
    EXPECT_FALSE(parse_branch_description(wide_description(kWidth, first, second), &why));
    EXPECT_EQ(why, "branch 'b" + std::to_string(first) + "' is described twice");
  }
}

// Five branches of two types; their names appear in order in the message for a wrong number of
// values.
const std::vector<Branch> kEvent = {
    {"Energy", 'D'}, {"Theta", 'D'}, {"Phi", 'D'}, {"FullEnergy", 'I'}, {"Flange", 'I'}};

TEST(RowParsing, StoresEachValueAsItsBranchType) {
  const std::vector<Branch> branches = {{"d", 'D'}, {"f", 'F'},  {"i", 'I'}, {"u", 'i'},
                                        {"l", 'L'}, {"ul", 'l'}, {"s", 'S'}, {"us", 's'},
                                        {"o", 'O'}, {"c", 'C'}};
  Slot values[10];
  std::string error;
  // The integers are limits of their types, and the row mixes blanks, a tab and a final '\r'.
  ASSERT_TRUE(
      parse_row(" 1.25e3\t-0.5  -2147483648 4294967295 -9223372036854775808 18446744073709551615 "
                "-32768 65535 1 word\r",
                branches, values, error))
      << error;
  EXPECT_EQ(values[0].as_double, 1250.0);
  EXPECT_EQ(values[1].as_float, -0.5f);
  // Written as a subtraction because 2147483648 does not fit an int, so a minus sign before it
  // would act on a wider type. The 64-bit minimum below is built the same way.
  EXPECT_EQ(values[2].as_int, -2147483647 - 1);
  EXPECT_EQ(values[3].as_uint, 4294967295u);
  EXPECT_EQ(values[4].as_long64, -9223372036854775807LL - 1);
  EXPECT_EQ(values[5].as_ulong64, 18446744073709551615ULL);
  EXPECT_EQ(values[6].as_short, -32768);
  EXPECT_EQ(values[7].as_ushort, 65535);
  EXPECT_TRUE(values[8].as_bool);
}

TEST(RowParsing, AcceptsALeadingPlusAndExactDoubles) {
  const std::vector<Branch> branches = {{"x", 'D'}, {"n", 'I'}};
  Slot values[2];
  std::string error;
  ASSERT_TRUE(parse_row("+0.1 +7", branches, values, error)) << error;
  // Exact comparison on purpose: the text 0.1 must give the same double as the literal.
  EXPECT_EQ(values[0].as_double, 0.1);
  EXPECT_EQ(values[1].as_int, 7);
}

// message is the whole text parse_row gives. The path and line number that TextTreeFile errors
// begin with are not part of it.
struct BadRowCase {
  std::vector<Branch> branches;
  std::string line;
  std::string message;
};

TEST(RowParsing, ReportsEachKindOfMalformedRow) {
  // Range cases sit just past the limit, such as 32768 for S, whose largest value is 32767. A
  // negative number for an unsigned branch is reported as the wrong kind of value, not as out of
  // range. "+ 1" holds two values for one branch, yet the message is about '+': a bad value is
  // reported ahead of a wrong count.
  const BadRowCase cases[] = {
      {kEvent, "1 2 3", "expected 5 values (Energy Theta Phi FullEnergy Flange), found 3"},
      {kEvent, "1 2 3 1 4 5", "expected 5 values (Energy Theta Phi FullEnergy Flange), found 6"},
      {kEvent, "1 2 3 1 abc", "value 'abc' of branch Flange is not an integer (I)"},
      {kEvent, "1 2 3 1 1.5", "value '1.5' of branch Flange is not an integer (I)"},
      {kEvent, "1 2 3 1 1e3", "value '1e3' of branch Flange is not an integer (I)"},
      {kEvent, "1 2 3 1 2147483648",
       "value '2147483648' of branch Flange is out of range for I (32-bit int)"},
      {kEvent, "x 2 3 1 4", "value 'x' of branch Energy is not a number (D)"},
      {kEvent, "1.5.2 2 3 1 4", "value '1.5.2' of branch Energy is not a number (D)"},
      {kEvent, "1e999 2 3 1 4", "value '1e999' of branch Energy is out of range for D (double)"},
      {{{"f", 'F'}}, "1e39", "value '1e39' of branch f is out of range for F (float)"},
      {{{"u", 'i'}}, "-1", "value '-1' of branch u is not an unsigned integer (i)"},
      {{{"s", 'S'}}, "32768", "value '32768' of branch s is out of range for S (16-bit int)"},
      {{{"s", 's'}}, "65536", "value '65536' of branch s is out of range for s (16-bit unsigned)"},
      {{{"l", 'L'}},
       "9223372036854775808",
       "value '9223372036854775808' of branch l is out of range for L (64-bit int)"},
      {{{"o", 'O'}}, "2", "value '2' of branch o is not a boolean, 0 or 1 (O)"},
      {{{"o", 'O'}}, "true", "value 'true' of branch o is not a boolean, 0 or 1 (O)"},
      // A binary file's long token is cut short in the message.
      {{{"n", 'I'}},
       std::string(100, 'z'),
       "value '" + std::string(40, 'z') + "...' (100 bytes) of branch n is not an integer (I)"},
      // A value is judged whole, not by the number at its start.
      {{{"s", 'S'}}, "70000x", "value '70000x' of branch s is not an integer (S)"},
      {{{"d", 'D'}}, "1e999x", "value '1e999x' of branch d is out of range for D (double)"},
      {{{"d", 'D'}}, "+ 1", "value '+' of branch d is not a number (D)"},
      {{{"o", 'O'}}, "01", "value '01' of branch o is not a boolean, 0 or 1 (O)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Five slots fit the widest branch list, kEvent, even though one of its lines carries six
    // values.
    Slot values[5];
    std::string error;
    EXPECT_FALSE(parse_row(c.line, c.branches, values, error));
    EXPECT_EQ(error, c.message);
    std::string check_only_error;
    // Without slots the row is only checked. Verdict and message must match those of the storing
    // call, or a row could pass one and fail the other.
    EXPECT_FALSE(parse_row(c.line, c.branches, nullptr, check_only_error));
    EXPECT_EQ(check_only_error, c.message);
  }
}

}  // namespace
