/*
 * Checks how the words of a command line become RunSettings, and which command lines end in an
 * Exit instead: status 0 for help and version, 2 for a mistake. Most tests go through parse(),
 * which returns a settings object of its own, or through exit_of(), which expects parsing to stop.
 * One test uses the instance shared through QelOptionManager; it outlives a single call, so that
 * test destroys it both before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Errors.h"
#include "ExitOf.h"
#include "QelOptionManager.h"
#include "SettingsCommandLine.h"

namespace {

// The settings of a command line's words (after the program's name).
qel::RunSettings parse(const std::vector<std::string>& words) {
  return qel::settings_from_command_line(words);
}

// The exit a command line asks for; fails the test when it parses.
command_line::Exit exit_of(const std::vector<std::string>& words) {
  return testing_support::exit_of([&] { parse(words); });
}

TEST(OptionManager, EmptyCommandLineGivesTheDefaults) {
  const auto o = parse({});
  // IsDefault() takes the option's name, not the field's: "Detector" belongs to ConfigurationFile.
  EXPECT_TRUE(o.IsDefault("Efficiency"));
  EXPECT_TRUE(o.IsDefault("Detector"));
  EXPECT_EQ(o.ConfigurationFile, "");
  EXPECT_EQ(o.EfficiencyFile, "");
  EXPECT_EQ(o.TreeName, "SimulatedTree");
  EXPECT_EQ(o.OutputFile, "efficiency.csv");
  EXPECT_EQ(o.HistogramsCalibName, "Efficiency");
  EXPECT_TRUE(o.InputFiles.empty());
  EXPECT_EQ(o.EntryLimit, -1);
  EXPECT_EQ(o.FirstEntry, 0);
  EXPECT_FALSE(o.RunFlagA);
  EXPECT_FALSE(o.RunFlagB);
}

TEST(OptionManager, EveryOptionSetsItsSetting) {
  // Short and long spellings are mixed, and the input option comes three times: its values add up
  // in order instead of the last one winning.
  const auto o =
      parse({"-D",    "exogam.txt", "--efficiency", "eff.txt", "-I",    "a.txt",    "--input",
             "b.txt", "-I",         "c.txt",        "-T",      "Tree2", "--output", "out.csv",
             "-H",    "Calib",      "--limit",      "25",      "-F",    "3"});
  EXPECT_EQ(o.ConfigurationFile, "exogam.txt");
  EXPECT_EQ(o.EfficiencyFile, "eff.txt");
  EXPECT_FALSE(o.IsDefault("Efficiency"));
  EXPECT_FALSE(o.IsDefault("Detector"));
  EXPECT_EQ(o.InputFiles, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(o.TreeName, "Tree2");
  EXPECT_EQ(o.OutputFile, "out.csv");
  EXPECT_EQ(o.HistogramsCalibName, "Calib");
  EXPECT_EQ(o.EntryLimit, 25);
  EXPECT_EQ(o.FirstEntry, 3);
}

TEST(OptionManager, TheFirstCallTakesTheCommandLineAndLaterCallsReturnItsInstance) {
  // Other tests of this program may have left an instance behind.
  QelOptionManager::Destroy();
  // Must outlive argv, whose pointers refer to the characters of these strings, and must not
  // change once they are taken.
  std::vector<std::string> words = {"qelefficiency", "-E", "eff.txt", "-I", "a.txt"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  // The closing null pointer that main's argv has too; the count passed below leaves it out.
  argv.push_back(nullptr);
  QelOptionManager* first =
      QelOptionManager::getInstance(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(first->EfficiencyFile, "eff.txt");
  EXPECT_FALSE(first->IsDefault("Efficiency"));
  // With an instance in place the arguments are not needed, so zero and null are accepted.
  EXPECT_EQ(QelOptionManager::getInstance(0, nullptr), first);
  std::vector<char*> other = {argv[0], nullptr};
  EXPECT_EQ(QelOptionManager::getInstance(1, other.data()), first);  // its arguments are ignored
  EXPECT_EQ(first->EfficiencyFile, "eff.txt");

  // Destroy() releases it: the next first call takes a command line again.
  QelOptionManager::Destroy();
  // Only the program's name is given, so the default shows that nothing of the earlier "-E
  // eff.txt" survived. The pointer first is no longer valid here.
  EXPECT_TRUE(QelOptionManager::getInstance(1, other.data())->IsDefault("Efficiency"));
  QelOptionManager::Destroy();
}

TEST(OptionManager, IsDefaultRefusesAnUnknownName) {
  const auto o = parse({});
  // The name is misspelt: a wrong name must throw, because an answer of true or false would hide
  // the mistake from the caller.
  EXPECT_THROW(o.IsDefault("Efficency"), qel::Error);
}

TEST(OptionManager, BadCommandLinesExitWithStatusTwoAndPointToHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  // Messages use the long name even when the short one was typed. A number must use up its whole
  // word, so "12x" and "1.5" are refused. 99999999999 does not fit an int, and a value too large
  // for 64 bits is reported as out of range as well, before its sign matters. stray.txt has no
  // owner because -E takes one value, and c.txt because --count ended the file list of -I.
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-E"}, "--efficiency"},
      {{"-E", "eff.txt", "-I", "a.txt", "--limit", "abc"}, "--limit: 'abc' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "-L", "12x"}, "--limit: '12x' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "--first", "1.5"}, "--first: '1.5' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "-F", "-1"}, "--first: -1 is negative"},
      {{"-E", "eff.txt", "-I", "a.txt", "-L", "99999999999"},
       "--limit: 99999999999 is out of range"},
      {{"-E", "eff.txt", "-I", "a.txt", "-F", "-99999999999999999999"},
       "--first: -99999999999999999999 is out of range"},
      {{"-E", "eff.txt", "stray.txt", "-I", "a.txt"}, "stray.txt"},
      {{"-I", "a.txt", "b.txt", "--count", "c.txt"}, "c.txt"},
      {{"-E", "eff.txt"}, "--efficiency needs at least one --input file"},
      {{"--count"}, "--count needs at least one --input file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    const auto exit = exit_of(c.args);
    EXPECT_EQ(exit.exit_status(), 2);
    // rfind() with position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(exit.text().rfind("qelefficiency: ", 0), 0u) << exit.text();
    EXPECT_NE(exit.text().find(c.fragment), std::string::npos) << exit.text();
    EXPECT_NE(exit.text().find("\nRun with --help for the options.\n"), std::string::npos);
  }
}

// A pattern the shell expanded (-I runs/*.root) gives several files after one -I.
TEST(OptionManager, SeveralFilesAfterOneInputJoinTheChainInOrder) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> inputs;
  };
  // The attached forms -Ia.txt and --input=c.txt open a list of files just as the separate form
  // does. Order is that of the command line, not alphabetical: b.txt stays before a.txt.
  const Case cases[] = {
      {{"-I", "r1.root", "r2.root", "r3.root"}, {"r1.root", "r2.root", "r3.root"}},
      {{"-I", "b.txt", "a.txt", "-I", "c.txt", "d.txt"}, {"b.txt", "a.txt", "c.txt", "d.txt"}},
      {{"--input", "a.txt", "b.txt", "-O", "out.csv", "--input=c.txt", "d.txt"},
       {"a.txt", "b.txt", "c.txt", "d.txt"}},
      {{"-Ia.txt", "b.txt", "-T", "T"}, {"a.txt", "b.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::vector<std::string> words = c.words;
    // Put in front, so that the file list under test is ended only by the case's own words.
    words.insert(words.begin(), {"-E", "eff.txt"});
    const auto o = parse(words);
    EXPECT_EQ(o.InputFiles, c.inputs);
    EXPECT_EQ(o.EfficiencyFile, "eff.txt");
  }
  // The option after the files still takes its value.
  const auto o = parse({"-I", "a.txt", "b.txt", "-O", "out.csv", "-T", "T"});
  EXPECT_EQ(o.OutputFile, "out.csv");
  EXPECT_EQ(o.TreeName, "T");
}

TEST(OptionManager, EntryNumbersAreDecimalIntegers) {
  struct Case {
    const char* limit;
    const char* first;
    int entry_limit, first_entry;
  };
  // Read as octal, 010 would be 8. The last two rows are the ends of the int range, which are
  // still accepted. The smallest one is written as a subtraction because 2147483648 is not an int
  // literal.
  const Case cases[] = {
      {"010", "007", 10, 7},  // leading zeros: decimal, not octal
      {"-5", "0", -5, 0},     // a negative limit lets the reader end the loop
      {"2147483647", "2147483647", 2147483647, 2147483647},
      {"-2147483648", "0", -2147483647 - 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.limit) + " " + c.first);
    const auto o = parse({"-E", "eff.txt", "-I", "a.txt", "-L", c.limit, "-F", c.first});
    EXPECT_EQ(o.EntryLimit, c.entry_limit);
    EXPECT_EQ(o.FirstEntry, c.first_entry);
  }
}

TEST(OptionManager, CountIsOffUnlessAskedAndNeedsNoEfficiencyFile) {
  EXPECT_FALSE(parse({"-E", "eff.txt", "-I", "a.txt"}).CountEntries);
  // Counting needs input files but no efficiency file, and "Count" is then no longer reported as
  // default.
  const auto o = parse({"-I", "a.txt", "--count"});
  EXPECT_TRUE(o.CountEntries);
  EXPECT_FALSE(o.IsDefault("Count"));
  EXPECT_TRUE(o.IsDefault("Efficiency"));
}

TEST(OptionManager, WithoutEfficiencyFileNoInputIsNeeded) {
  // An input file is demanded only once --efficiency or --count gives it a use.
  EXPECT_TRUE(parse({"-D", "exogam.txt"}).IsDefault("Efficiency"));
}

TEST(OptionManager, HelpAndVersionExitWithStatusZero) {
  const auto help = exit_of({"--help"});
  EXPECT_EQ(help.exit_status(), 0);
  for (const char* option : {"--detector", "--efficiency", "--input", "--tree", "--output",
                             "--histograms", "--limit", "--first", "--count", "--version"})
    EXPECT_NE(help.text().find(option), std::string::npos) << option;

  const auto version = exit_of({"--version"});
  EXPECT_EQ(version.exit_status(), 0);
  EXPECT_EQ(version.text(), std::string("qelefficiency ") + QEL_TEST_VERSION + "\n");
}

}  // namespace
