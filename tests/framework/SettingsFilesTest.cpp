#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DetectorConfiguration.h"
#include "EfficiencyDefinitions.h"
#include "Errors.h"
#include "TempDir.h"
#include "TextFields.h"

namespace {

using testing_support::TempDir;

// One second line for a settings file and what its error must contain. The fragment is searched
// for, not compared whole, because the real message starts with the path of a temporary folder
// that differs from run to run. In the two-variable table an empty fragment marks a line that must
// be accepted.
struct BadLineCase {
  const char* text;
  const char* fragment;  // expected in the message, after "<file>:"
};

// The message of the qel::Error that `read` throws for `path`; fails the test
// when nothing is thrown.
template <typename Read>
std::string error_of(Read read, const std::string& path) {
  // Only qel::Error is caught, so an exception of another type leaves the helper and GoogleTest
  // reports it as a failure of the test.
  try {
    read(path);
  } catch (const qel::Error& error) {
    return error.what();
  }
  // ADD_FAILURE does not end the test, so the loops over cases go on to the remaining lines after
  // one that was wrongly accepted. The empty string returned next then fails the caller's own
  // search for a nonempty fragment as well.
  ADD_FAILURE() << "no error for " << path;
  return "";
}

TEST(DetectorConfiguration, ReadsFlangesAndDistancesSkippingCommentsAndBlanks) {
  TempDir dir;
  // The text mixes a comment line, an empty line, a trailing comment, leading blanks and a tab
  // between words; just the two Exogam lines may produce entries.
  const auto path = dir.write("exogam.txt",
                              "# the array\n"
                              "\n"
                              "Exogam Flange 1 Distance 147   # front\n"
                              "   Exogam\tFlange 18 Distance 152.5\n");
  const auto detectors = qel::read_detector_configuration(path.string());
  // Stops the test on a wrong count, before at() could throw for a flange that was not read.
  ASSERT_EQ(detectors.size(), 2u);
  EXPECT_EQ(detectors.at(1), 147.0);
  EXPECT_EQ(detectors.at(18), 152.5);
}

TEST(DetectorConfiguration, BadLinesNameFileAndLine) {
  const BadLineCase cases[] = {
      {"Exogam Flange 19 Distance 147", "exogam.txt:2: flange 19 is outside 1 to 18"},
      {"Exogam Flange 0 Distance 147", "exogam.txt:2: flange 0 is outside 1 to 18"},
      {"Exogam Flange 3 Distance 150", "exogam.txt:2: flange 3 is listed twice (first on line 1)"},
      {"Exgam Flange 4 Distance 147", "exogam.txt:2: unknown word 'Exgam'"},
      {"Exogam Flang 4 Distance 147", "exogam.txt:2: unknown word 'Flang'"},
      {"Exogam Flange 4 Dist 147", "exogam.txt:2: unknown word 'Dist'"},
      {"Exogam Flange 4 Distance", "exogam.txt:2: expected 'Exogam Flange"},
      {"Exogam Flange 4 Distance 147 12", "found 6 words"},
      {"Exogam Flange four Distance 147", "exogam.txt:2: flange 'four' is not an integer"},
      {"Exogam Flange 4.0 Distance 147", "flange '4.0' is not an integer"},
      {"Exogam Flange 4 Distance 14x7", "exogam.txt:2: distance '14x7' is not a number"},
      {"Exogam Flange 4 Distance -147", "distance -147 must be a positive number of mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const auto path =
        dir.write("exogam.txt", std::string("Exogam Flange 3 Distance 147\n") + c.text + "\n");
    // The operand after << is evaluated only when the expectation fails, so the file is normally
    // read once and a second time just to show the message.
    EXPECT_NE(error_of(qel::read_detector_configuration, path.string()).find(c.fragment),
              std::string::npos)
        << error_of(qel::read_detector_configuration, path.string());
  }
}

TEST(DetectorConfiguration, MissingFileIsAnErrorWithTheCause) {
  TempDir dir;
  // The path is built but nothing is written there, so opening must fail; the whole message is
  // compared, including the system's text for the cause.
  const auto path = (dir.path() / "exogam.txt").string();
  EXPECT_EQ(error_of(qel::read_detector_configuration, path),
            path + ": cannot open the detector file: No such file or directory");
}

TEST(SettingsFiles, FolderIsAnErrorNamingIt) {
  TempDir dir;
  // A folder exists, so the expected wording is "cannot read" rather than the "cannot open" of a
  // missing file. Both readers are given the same path, and each must name its own kind of file.
  const auto path = dir.path().string();
  EXPECT_EQ(error_of(qel::read_detector_configuration, path),
            path + ": cannot read the detector file: Is a directory");
  EXPECT_EQ(error_of(qel::read_efficiency_definitions, path),
            path + ": cannot read the efficiency file: Is a directory");
}

TEST(SettingsFiles, OverlongLineIsAnErrorNamingTheLine) {
  const std::string text = "Exogam Flange 1 Distance 147\n" +
                           std::string(qel::kMaxSettingsLine + 1, 'x') + "\nlater line\n";
  std::istringstream in(text);
  try {
    // The name passed beside the stream is what the message begins with, so the complete text can
    // be compared here without a temporary folder in it.
    qel::parse_detector_configuration(in, "exogam.txt");
    ADD_FAILURE() << "no error";
  } catch (const qel::Error& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "exogam.txt:2: line is longer than 65536 bytes; check that this is the detector file");
  }
  // A line of exactly the limit, with or without its line feed, is read.
  for (const char* end : {"\n", ""}) {
    // The definition itself is 22 characters long, so padding it with kMaxSettingsLine - 22 blanks
    // gives exactly the limit. If the definition is edited, the 22 must change with it. The line
    // feed does not count towards the length, as both endings have to be accepted.
    std::istringstream fits("Efficiency e x 1 0 1 p" +
                            std::string(qel::kMaxSettingsLine - 22, ' ') + end);
    EXPECT_EQ(qel::parse_efficiency_definitions(fits, "eff.txt").size(), 1u);
  }
}

TEST(EfficiencyDefinitions, ReadsDefinitionsInFileOrder) {
  TempDir dir;
  const auto path = dir.write("eff.txt",
                              "# name x bins low high passed\n"
                              "Efficiency FullEnergy Energy 100 0 2000 FullEnergy\n"
                              "Efficiency Angle Theta 18 0 3.14159 FullEnergy # polar\n");
  const auto d = qel::read_efficiency_definitions(path.string());
  // The vector is indexed below without a bounds check, so a wrong count has to end the test here.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "FullEnergy");
  EXPECT_EQ(d[0].x_branch, "Energy");
  EXPECT_EQ(d[0].bins, 100);
  EXPECT_EQ(d[0].low, 0.0);
  EXPECT_EQ(d[0].high, 2000.0);
  EXPECT_EQ(d[0].passed_branch, "FullEnergy");
  // Each definition keeps the path and line it came from, as the reader was given them.
  EXPECT_EQ(d[0].source, path.string());
  EXPECT_EQ(d[0].line, 2);
  EXPECT_EQ(d[1].name, "Angle");
  EXPECT_EQ(d[1].high, 3.14159);
  EXPECT_EQ(d[1].line, 3);
}

TEST(EfficiencyDefinitions, UnitKeywordStatesTheUnitOfX) {
  TempDir dir;
  // Covers a quoted unit, an unquoted one after another keyword, a quoted unit with a blank
  // inside, and none at all, which reads as an empty string. The quotes around "Energy / 1000"
  // keep the expression one word, so the words after it stay in their positions.
  const auto path = dir.write("eff.txt",
                              "Efficiency E Energy 100 0 2000 FullEnergy unit=\"keV\"\n"
                              "Efficiency T Theta 18 0 3.14 FullEnergy select=\"Energy > 1\" "
                              "unit=rad\n"
                              "Efficiency M \"Energy / 1000\" 10 0 2 FullEnergy unit=\"MeV c\"\n"
                              "Efficiency N Energy 10 0 2 FullEnergy\n");
  const auto d = qel::read_efficiency_definitions(path.string());
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].x_unit, "keV");
  EXPECT_EQ(d[0].passed_branch, "FullEnergy");
  EXPECT_EQ(d[1].x_unit, "rad");
  EXPECT_EQ(d[1].selection, "Energy > 1");
  EXPECT_EQ(d[2].x_unit, "MeV c");
  EXPECT_EQ(d[3].x_unit, "");
  // A unit is no expression: the definition needs none evaluated.
  EXPECT_FALSE(d[0].has_expression());
}

TEST(EfficiencyDefinitions, BadLinesNameFileAndLine) {
  const BadLineCase cases[] = {
      {"Efficiency B Energy 0 0 10 Pass", "eff.txt:2: bins 0 is outside 1 to"},
      {"Efficiency B Energy -3 0 10 Pass", "eff.txt:2: bins -3 is outside"},
      {"Efficiency B Energy ten 0 10 Pass", "eff.txt:2: bins 'ten' is not an integer"},
      {"Efficiency B Energy 10 5 5 Pass", "eff.txt:2: low 5 is not below high 5"},
      {"Efficiency B Energy 10 6 5 Pass", "eff.txt:2: low 6 is not below high 5"},
      {"Efficiency B Energy 10 0 inf Pass", "eff.txt:2: high 'inf' is not a number"},
      {"Efficiency B Energy 10 nan 5 Pass", "eff.txt:2: low 'nan' is not a number"},
      {"Efficiency B Energy 10 0 1e2x Pass", "eff.txt:2: high '1e2x' is not a number"},
      {"Efficiency A Energy 10 0 5 Pass", "eff.txt:2: efficiency 'A' is defined twice"},
      {"Eficiency B Energy 10 0 5 Pass", "eff.txt:2: unknown word 'Eficiency'"},
      {"Efficiency B Energy 10 0 5", "eff.txt:2: expected 'Efficiency <name>"},
      {"Efficiency B Energy 10 0 5 Pass extra", "found 8 words"},
      {"Efficiency B,C Energy 10 0 5 Pass", "eff.txt:2: name 'B,C' must not contain"},
      {"Efficiency B Energy 10 0 5 Pass unit=keV unit=MeV",
       "eff.txt:2: unit= is given twice; give x one unit"},
      {"Efficiency B Energy 10 0 5 Pass unit=\"\"",
       "eff.txt:2: unit= is empty; give the unit of x, as unit=\"keV\""},
      {"Efficiency B Energy 10 0 5 Pass units=keV",
       "eff.txt:2: unknown keyword 'units=', the keywords known are select=\"<expression>\", "
       "unit=\"<unit of x>\", weight=<branch or expression>, interval=<method> and "
       "level=<probability>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const auto path =
        dir.write("eff.txt", std::string("Efficiency A Energy 10 0 5 Pass\n") + c.text + "\n");
    // Kept in a variable so that the search and the failure text use the same message from a
    // single read.
    const auto message = error_of(qel::read_efficiency_definitions, path.string());
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
  }
}

TEST(EfficiencyDefinitions, ReadsTwoVariableLines) {
  // Ten words follow Efficiency2D: the name, then variable, bins, low and high for x and again for
  // y, then the passed branch. Keywords come after them. The one-variable line that follows shows
  // that both forms may stand in one file and that two_d is set per line.
  std::istringstream in(
      "Efficiency2D Map Energy 150 0 1500 \"Theta * 2\" 36 0 6.4 FullEnergy unit=keV yunit=rad "
      "select=\"Energy > 1\"\n"
      "Efficiency Plain Energy 10 0 5 Pass\n");
  const auto d = qel::parse_efficiency_definitions(in, "eff.txt");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_TRUE(d[0].two_d);
  EXPECT_EQ(d[0].x_branch, "Energy");
  EXPECT_EQ(d[0].bins, 150);
  EXPECT_EQ(d[0].high, 1500);
  EXPECT_EQ(d[0].y_branch, "Theta * 2");
  EXPECT_EQ(d[0].y_bins, 36);
  EXPECT_EQ(d[0].y_low, 0);
  EXPECT_EQ(d[0].y_high, 6.4);
  EXPECT_EQ(d[0].passed_branch, "FullEnergy");
  EXPECT_EQ(d[0].x_unit, "keV");
  EXPECT_EQ(d[0].y_unit, "rad");
  EXPECT_EQ(d[0].selection, "Energy > 1");
  EXPECT_TRUE(d[0].y_is_expression());
  EXPECT_TRUE(d[0].has_expression());
  EXPECT_FALSE(d[1].two_d);
}

TEST(EfficiencyDefinitions, BadTwoVariableLinesNameFileLineAndVariable) {
  // Two rows test the limits of a double. Two bins over [0, 5e-324) would each need a width of
  // half the smallest positive double, which cannot be represented. The range from -1e308 to 1e308
  // has finite ends, but its width of 2e308 exceeds the largest double, about 1.8e308. In "Theta
  // +* 2" column 8 is the star, counting from 1. yunit= is known only to Efficiency2D, so the
  // keywords listed in the message depend on the form of the line.
  const BadLineCase cases[] = {
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3 Pass", ""},  // accepted: checks the others
      {"Efficiency2D B Energy 10 0 5 Theta 0 0 3 Pass", "eff.txt:2: y bins 0 is outside 1 to"},
      {"Efficiency2D B Energy 0 0 5 Theta 4 0 3 Pass", "eff.txt:2: x bins 0 is outside 1 to"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 3 3 Pass", "eff.txt:2: y low 3 is not below y high 3"},
      {"Efficiency2D B Energy 10 5 0 Theta 4 0 3 Pass", "eff.txt:2: x low 5 is not below x high 0"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 inf Pass",
       "eff.txt:2: y high 'inf' is not a number"},
      {"Efficiency2D B Energy 10 0 5 Theta four 0 3 Pass",
       "eff.txt:2: y bins 'four' is not an integer"},
      {"Efficiency2D B Energy 10 0 5 Theta 2 0 5e-324 Pass",
       "eff.txt:2: each of 2 y bins over [0, 5e-324) would be narrower than the smallest double"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 -1e308 1e308 Pass",
       "eff.txt:2: the y range's width, y high 1e308 - y low -1e308, is larger than the largest"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3",
       "eff.txt:2: expected 'Efficiency2D <name> <x> <xbins> <xlow> <xhigh> <y> <ybins> <ylow> "
       "<yhigh> <passed>', found 10 words"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3 Pass extra", "found 12 words"},
      {"Efficiency2D B Energy 10 0 5 \"Theta +* 2\" 4 0 3 Pass",
       "eff.txt:2: y expression \"Theta +* 2\", column 8: unexpected operator"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3 Pass yunit=deg yunit=rad",
       "eff.txt:2: yunit= is given twice; give y one unit"},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3 Pass yunit=\"\"",
       "eff.txt:2: yunit= is empty; give the unit of y, as yunit=\"deg\""},
      {"Efficiency B Energy 10 0 5 Pass yunit=deg",
       "eff.txt:2: unknown keyword 'yunit=', the keywords known are select="},
      {"Efficiency2D B Energy 10 0 5 Theta 4 0 3 Pass ynit=deg",
       "eff.txt:2: unknown keyword 'ynit=', the keywords known are select=\"<expression>\", "
       "unit=\"<unit of x>\", yunit=\"<unit of y>\", weight=<branch or expression>, "
       "interval=<method> and level=<probability>"},
      {"Efficiency2D A Energy 10 0 5 Theta 4 0 3 Pass",
       "eff.txt:2: efficiency 'A' is defined twice"},
      {"Efficiency3D B Energy 10 0 5 Pass",
       "eff.txt:2: unknown word 'Efficiency3D', expected 'Efficiency <name> <x-branch> <bins> "
       "<low> "
       "<high> <passed-branch>' or 'Efficiency2D <name>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const auto path =
        dir.write("eff.txt", std::string("Efficiency A Energy 10 0 5 Pass\n") + c.text + "\n");
    if (std::string(c.fragment).empty()) {
      EXPECT_EQ(qel::read_efficiency_definitions(path.string()).size(), 2u);
      continue;
    }
    const auto message = error_of(qel::read_efficiency_definitions, path.string());
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
  }
}

TEST(EfficiencyDefinitions, FileWithoutDefinitionIsAnError) {
  TempDir dir;
  // The file can be read and has no faulty line, yet a result without definitions must be an error
  // and not an empty vector.
  const auto path = dir.write("eff.txt", "# nothing yet\n\n");
  EXPECT_NE(error_of(qel::read_efficiency_definitions, path.string()).find("defines no efficiency"),
            std::string::npos);
}

}  // namespace
