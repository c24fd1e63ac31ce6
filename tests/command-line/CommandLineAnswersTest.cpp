/*
 * Checks how a command line is answered outside normal parsing: a help or version request found
 * among the raw words, and the message given for words that CLI11 rejects. Each test runs a table
 * of cases through one function, with a trace that shows the failing case. For the messages, a
 * small CLI11 app is built afresh per case, and its parse error is described together with the
 * words in their original order.
 */
#include "CommandLineAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using command_line::Request;

TEST(EditDistance, CountsSingleCharacterEdits) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // Swapped neighbours cost two edits, not one: "inptu" becomes "input" by replacing t with u and
  // u with t.
  const Case cases[] = {{"", "", 0},
                        {"input", "input", 0},
                        {"inptu", "input", 2},
                        {"--frist", "--first", 2},
                        {"limit", "limits", 1},
                        {"tree", "", 4},
                        {"abc", "xyz", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(command_line::edit_distance(c.a, c.b), c.distance);
    EXPECT_EQ(command_line::edit_distance(c.b, c.a), c.distance);
  }
}

TEST(EarlyRequest, HelpOrVersionAnywhereWinsOverEverythingElse) {
  struct Case {
    std::vector<std::string> words;
    Request request;
  };
  // When both requests are present, the one that comes first decides.
  const Case cases[] = {
      {{}, Request::kRun},
      {{"-E", "eff.txt"}, Request::kRun},
      {{"--inptu", "x", "--version"}, Request::kVersion},
      {{"-L", "abc", "-h"}, Request::kHelp},
      {{"--help", "--version"}, Request::kHelp},
      {{"--version", "--help"}, Request::kVersion},
      // After "--" every word is a value.
      {{"--", "--help"}, Request::kRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(command_line::early_request(c.words), c.request);
  }
}

// The message CLI11's error gets for `words` on a small program.
std::string error_for(const std::vector<std::string>& words) {
  CLI::App app("test", "test");
  std::string input, output;
  int limit = 0;
  app.add_option("-I,--input", input);
  app.add_option("-O,--output", output);
  app.add_option("-L,--limit", limit);
  try {
    // CLI11 takes a vector of arguments in reverse order, hence rbegin and rend.
    app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
  } catch (const CLI::ParseError& error) {
    return command_line::describe_error(app, error, words);
  }
  // Reached when the words parse; no expected message is empty, so such a case fails.
  return "";
}

TEST(DescribeError, NamesAnUnknownOptionFirstWithTheNearestKnownOne) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  // Only the option's name is quoted, without "=x" or a following value, and a suggestion is added
  // only when a known option is close.
  const Case cases[] = {
      {{"--inptu", "run1.txt"}, "unknown option '--inptu'; did you mean '--input'?"},
      {{"-I", "a", "--outptu=x"}, "unknown option '--outptu'; did you mean '--output'?"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"-x", "1"}, "unknown option '-x'"},
      // A negative number is a value, not an option: CLI11's own message stays.
      {{"-L", "-1", "extra"}, "The following argument was not expected: extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(error_for(c.words), c.message);
  }
}

}  // namespace
