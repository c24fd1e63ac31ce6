// Every program answers --help and --version with exit status 0 whatever else
// is on the line, and names a misspelled option with the one it resembles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> misspelled;  // words with one misspelled option
  const char* meant;                    // the option it resembles
};

const Program kPrograms[] = {
    {"qelefficiency", QELEFFICIENCY_PATH, {"--inptu", "run1.txt"}, "--input"},
    {"qelmerge", QELMERGE_PATH, {"--outptu", "m.csv", "a.csv"}, "--output"},
    {"generate_sample", GENERATE_SAMPLE_PATH, {"--entires", "3", "-o", "x.txt"}, "--entries"},
    {"interaction_geometry", INTERACTION_GEOMETRY_PATH, {"--flang", "3"}, "--flange"},
};

TEST(Programs, AnswerHelpAndVersionWhateverElseIsOnTheLine) {
  // Other words: none, a bad value, an unknown option, a missing required value.
  const std::vector<std::vector<std::string>> others = {
      {}, {"--nosuch"}, {"-L", "abc"}, {"-o"}, {"--flange", "99"}};
  for (const auto& program : kPrograms) {
    for (const auto& other : others) {
      for (const std::string ask : {"--help", "--version"}) {
        std::vector<std::string> words = other;
        words.insert(words.begin() + static_cast<long>(words.size() / 2), ask);
        SCOPED_TRACE(std::string(program.name) + " " + testing::PrintToString(words));
        const auto result = testing_support::run_program(program.path, words);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (ask == "--version") {
          EXPECT_EQ(result.out.rfind(std::string(program.name) + " ", 0), 0u) << result.out;
        } else {
          EXPECT_NE(result.out.find("--version"), std::string::npos) << result.out;
        }
      }
    }
  }
}

// Each program's help says in which unit it takes and gives its values.
TEST(Programs, HelpSaysWhichUnitsTheProgramWorksIn) {
  struct Case {
    const char* path;
    const char* units;
  };
  const Case cases[] = {
      {QELEFFICIENCY_PATH, "Units: x is binned in whatever unit its branch"},
      {GENERATE_SAMPLE_PATH, "Units: Energy (and --range) in keV"},
      {INTERACTION_GEOMETRY_PATH,
       "Units: energies (--energy, hit lists) in the unit of the table's first column, MeV for "
       "the bundled table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto result = testing_support::run_program(c.path, {"--help"});
    EXPECT_EQ(result.exit_status, 0);
    std::string flat = result.out;  // CLI11 may wrap the footer
    for (auto& c2 : flat)
      if (c2 == '\n') c2 = ' ';
    EXPECT_NE(flat.find(c.units), std::string::npos) << result.out;
  }
}

TEST(Programs, NameAMisspelledOptionAndTheOneItResembles) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const auto result = testing_support::run_program(program.path, program.misspelled);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(
        result.err.rfind(std::string(program.name) + ": unknown option '" + program.misspelled[0] +
                             "'; did you mean '" + program.meant + "'?\n",
                         0),
        0u)
        << result.err;
  }
}

}  // namespace
