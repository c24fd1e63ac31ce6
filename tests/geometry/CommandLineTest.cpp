/*
 * Checks how command-line words become a GeometrySettings, and how a line that cannot or should
 * not run becomes an exit with a status and a text. Parse supplies the program name and calls
 * parse_command_line in the test's own process. ExitOf wraps it for lines that must end in an
 * exit: status 2 for a faulty line, 0 for help or version.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include "ExitOf.h"

#include <string>
#include <vector>

namespace {

// The words are taken by value because the program name is inserted as argv[0]. The pointers are
// collected only after that insertion, since changing the vector could move the strings and leave
// the pointers dangling; words then outlives the call that uses them.
GeometrySettings Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "interaction_geometry");
  std::vector<const char*> argv;
  for (const auto& word : words) argv.push_back(word.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// The exit a command line asks for; fails the test when it parses.
command_line::Exit ExitOf(const std::vector<std::string>& words) {
  return testing_support::exit_of([&] { Parse(words); });
}

TEST(CommandLine, OptionsSetTheHitTheTableTheSourceAndTheList) {
  const GeometrySettings s = Parse({"--flange", "3", "--crystal", "2", "--segment", "4", "--energy",
                                    "0.662", "--table", "ge.txt", "--source-z", "12.5", "--quiet"});
  EXPECT_EQ(s.hit.flange, 3);
  EXPECT_EQ(s.hit.crystal, 2);
  EXPECT_EQ(s.hit.segment, 4);
  EXPECT_EQ(s.hit.energy, 0.662);
  EXPECT_EQ(s.table, "ge.txt");
  EXPECT_EQ(s.source_z, 12.5);
  EXPECT_TRUE(s.quiet);
  EXPECT_TRUE(s.hits.empty());

  // A lone "-" must be taken as the value of --hits and not as an option. -O is the short form of
  // --output, which is allowed here because --hits is present.
  const GeometrySettings list = Parse({"--hits", "-", "-O", "out.csv"});
  EXPECT_EQ(list.hits, "-");
  EXPECT_EQ(list.output, "out.csv");
  // Unnamed values keep the built-in run's.
  EXPECT_EQ(list.table, "./CoherentGe.xcom");
  EXPECT_EQ(list.source_z, -39);
  EXPECT_EQ(list.hit.flange, 12);
  EXPECT_EQ(list.hit.energy, 1);
}

// A command line without the program name, and a part of the message it must give. Where the part
// is just the option's name, the rest of the wording is left open.
struct BadCase {
  std::vector<std::string> words;
  const char* message_part;  // from CLI11 or our checks
};

TEST(CommandLine, BadValueUnknownOptionOrBadCombinationExitsTwoWithTheMessage) {
  // The numeric limits are tried just outside the range, such as 0 and 19 for flanges 1 to 18.
  // "1MeV" must fail as a whole instead of being read as 1. The last two rows have valid values
  // but a forbidden combination: an output file without a list, and a list together with a single
  // hit's energy.
  const BadCase cases[] = {
      {{"--flange", "0"}, "--flange: Value 0 not in range 1 to 18"},
      {{"--flange", "19"}, "--flange: Value 19 not in range 1 to 18"},
      {{"--crystal", "4"}, "--crystal: Value 4 not in range 0 to 3"},
      {{"--segment", "0"}, "--segment: Value 0 not in range 1 to 4"},
      {{"--flange", "twelve"}, "--flange"},
      {{"--flange", "1.5"}, "--flange"},
      {{"--energy", "0"}, "--energy: '0' is not a positive number"},
      {{"--energy", "-2"}, "--energy: '-2' is not a positive number"},
      {{"--energy", "inf"}, "--energy: 'inf' is not a positive number"},
      {{"--energy", "1MeV"}, "--energy: '1MeV' is not a positive number"},
      {{"--source-z", "nan"}, "--source-z: 'nan' is not a finite number"},
      {{"--source-z", "far"}, "--source-z"},
      {{"--flange"}, "--flange"},
      {{"--bogus"}, "--bogus"},
      {{"input.txt"}, "input.txt"},
      {{"-O", "out.csv"}, "--output requires --hits"},
      {{"--hits", "h.txt", "--energy", "2"}, "excludes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
    const auto exit = ExitOf(c.words);
    EXPECT_EQ(exit.exit_status(), 2);
    // rfind with position 0 can match only at the start, so this requires the message to begin
    // with the program's name.
    EXPECT_EQ(exit.text().rfind("interaction_geometry: ", 0), 0u) << exit.text();
    EXPECT_NE(exit.text().find(c.message_part), std::string::npos) << exit.text();
    EXPECT_NE(exit.text().find("Run with --help"), std::string::npos) << exit.text();
  }
}

TEST(CommandLine, HelpAndVersionExitZeroWhateverElseIsOnTheLine) {
  // The macro is joined to its neighbours by literal concatenation, so the build must define it as
  // a quoted string.
  const std::string version = "interaction_geometry " EXOGAM_TEST_VERSION "\n";
  // Help must win over a value out of range, over an unknown option, and even where -h stands in
  // the place of a flange's value. In the last row --version comes before --help and its text is
  // the one expected.
  const struct {
    std::vector<std::string> words;
    bool asks_version;  // else help
  } cases[] = {
      {{"--help"}, false},
      {{"-h"}, false},
      {{"--flange", "99", "--help"}, false},
      {{"--bogus", "--flange", "-h"}, false},
      {{"--version"}, true},
      {{"--energy", "-1", "--version", "--help"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    const auto exit = ExitOf(c.words);
    EXPECT_EQ(exit.exit_status(), 0);
    if (c.asks_version) {
      EXPECT_EQ(exit.text(), version);
    } else {
      EXPECT_NE(exit.text().find("Usage: interaction_geometry"), std::string::npos) << exit.text();
      EXPECT_NE(exit.text().find("--hits FILE"), std::string::npos);
      EXPECT_NE(exit.text().find("MeV in the bundled"), std::string::npos);
    }
  }
}

}  // namespace
