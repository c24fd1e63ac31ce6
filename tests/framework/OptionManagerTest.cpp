#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Errors.h"
#include "QelOptionManager.h"

namespace {

// Parses `args` (without the program name) into a fresh option manager.
class OptionManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { QelOptionManager::Destroy(); }

  static QelOptionManager* parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qelefficiency");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return QelOptionManager::getInstance(static_cast<int>(args.size()), argv.data());
  }

  // The exit a command line asks for; fails the test when it parses.
  static qel::CommandLineExit exit_of(std::vector<std::string> args) {
    try {
      parse(std::move(args));
    } catch (const qel::CommandLineExit& exit) {
      QelOptionManager::Destroy();
      return exit;
    }
    QelOptionManager::Destroy();
    ADD_FAILURE() << "the command line was accepted";
    return qel::CommandLineExit(-1, "");
  }
};

TEST_F(OptionManagerTest, EmptyCommandLineGivesTheDefaults) {
  const auto* o = parse({});
  EXPECT_TRUE(o->IsDefault("Efficiency"));
  EXPECT_TRUE(o->IsDefault("Detector"));
  EXPECT_EQ(o->ConfigurationFile, "");
  EXPECT_EQ(o->EfficiencyFile, "");
  EXPECT_EQ(o->TreeName, "SimulatedTree");
  EXPECT_EQ(o->OutputFile, "efficiency.csv");
  EXPECT_EQ(o->HistogramsCalibName, "Efficiency");
  EXPECT_TRUE(o->InputFiles.empty());
  EXPECT_EQ(o->EntryLimit, -1);
  EXPECT_EQ(o->FirstEntry, 0);
  EXPECT_FALSE(o->RunFlagA);
  EXPECT_FALSE(o->RunFlagB);
}

TEST_F(OptionManagerTest, EveryOptionSetsItsSetting) {
  const auto* o =
      parse({"-D",    "exogam.txt", "--efficiency", "eff.txt", "-I",    "a.txt",    "--input",
             "b.txt", "-I",         "c.txt",        "-T",      "Tree2", "--output", "out.csv",
             "-H",    "Calib",      "--limit",      "25",      "-F",    "3"});
  EXPECT_EQ(o->ConfigurationFile, "exogam.txt");
  EXPECT_EQ(o->EfficiencyFile, "eff.txt");
  EXPECT_FALSE(o->IsDefault("Efficiency"));
  EXPECT_FALSE(o->IsDefault("Detector"));
  EXPECT_EQ(o->InputFiles, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(o->TreeName, "Tree2");
  EXPECT_EQ(o->OutputFile, "out.csv");
  EXPECT_EQ(o->HistogramsCalibName, "Calib");
  EXPECT_EQ(o->EntryLimit, 25);
  EXPECT_EQ(o->FirstEntry, 3);
}

TEST_F(OptionManagerTest, LaterCallsReturnTheFirstInstance) {
  auto* first = parse({"-E", "eff.txt", "-I", "a.txt"});
  EXPECT_EQ(QelOptionManager::getInstance(0, nullptr), first);
  EXPECT_EQ(QelOptionManager::getInstance()->EfficiencyFile, "eff.txt");
}

TEST_F(OptionManagerTest, IsDefaultRefusesAnUnknownName) {
  const auto* o = parse({});
  EXPECT_THROW(o->IsDefault("Efficency"), qel::Error);
}

TEST_F(OptionManagerTest, BadCommandLinesExitWithStatusTwoAndPointToHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-E"}, "--efficiency"},
      {{"-E", "eff.txt", "-I", "a.txt", "--limit", "abc"}, "--limit: 'abc' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "-L", "12x"}, "--limit: '12x' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "--first", "1.5"}, "--first: '1.5' is not an integer"},
      {{"-E", "eff.txt", "-I", "a.txt", "-F", "-1"}, "--first: -1 is negative"},
      {{"-E", "eff.txt", "-I", "a.txt", "-L", "99999999999"},
       "--limit: 99999999999 is out of range"},
      {{"-E", "eff.txt", "-I", "a.txt", "stray.txt"}, "stray.txt"},
      {{"-E", "eff.txt"}, "--efficiency needs at least one --input file"},
      {{"--count"}, "--count needs at least one --input file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    const auto exit = exit_of(c.args);
    EXPECT_EQ(exit.exit_status(), 2);
    EXPECT_EQ(exit.text().rfind("qelefficiency: ", 0), 0u) << exit.text();
    EXPECT_NE(exit.text().find(c.fragment), std::string::npos) << exit.text();
    EXPECT_NE(exit.text().find("\nRun with --help for the options.\n"), std::string::npos);
  }
}

TEST_F(OptionManagerTest, CountIsOffUnlessAskedAndNeedsNoEfficiencyFile) {
  EXPECT_FALSE(parse({"-E", "eff.txt", "-I", "a.txt"})->CountEntries);
  QelOptionManager::Destroy();
  const auto* o = parse({"-I", "a.txt", "--count"});
  EXPECT_TRUE(o->CountEntries);
  EXPECT_FALSE(o->IsDefault("Count"));
  EXPECT_TRUE(o->IsDefault("Efficiency"));
}

TEST_F(OptionManagerTest, WithoutEfficiencyFileNoInputIsNeeded) {
  EXPECT_TRUE(parse({"-D", "exogam.txt"})->IsDefault("Efficiency"));
}

TEST_F(OptionManagerTest, HelpAndVersionExitWithStatusZero) {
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
