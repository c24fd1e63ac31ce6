/*
 * Follows attenuation data from text to interaction depth. The first tests give lines to
 * read_cross_section_lines and compare the resulting map; the next let a model load its file on
 * construction and check the depth it computes and prints. The last ones load a table by name,
 * where a missing or too short file is an exception instead of the model's printed line or NaN.
 * Coefficients in the files are per cm2 and are stored in mm2, so 0.06 becomes 6.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "CrossSectionFile.h"
#include "GeometryTestSupport.h"
#include "ProgramError.h"
#include "TExogamGeo.h"
#include "TempDir.h"

namespace {

using geometry_testing::ModelWithStreams;
using Table = std::map<double, double>;  // energy -> mm2/g

// Energies must match exactly, while coefficients get a relative tolerance of 1e-12 for the
// rounding in the unit conversion.
void ExpectTable(const Table& actual, const Table& expected) {
  // The loop advances both iterators but tests only one for its end, so unequal sizes must be
  // caught first. The assertion leaves this helper only; the calling test continues.
  ASSERT_EQ(actual.size(), expected.size());
  for (auto a = actual.begin(), e = expected.begin(); a != actual.end(); ++a, ++e) {
    EXPECT_EQ(a->first, e->first);
    EXPECT_NEAR(a->second, e->second, 1e-12 * std::abs(e->second)) << "energy " << a->first;
  }
}

// The reader adds to the map it is handed, so each call starts from an empty one.
Table Parse(const std::string& text) {
  std::istringstream in(text);
  Table table;
  read_cross_section_lines(in, table);
  return table;
}

struct ParseCase {
  const char* what;
  const char* text;
  Table expected;
};

TEST(CrossSectionFile, KeepsTheFirstTwoNumbersOfEachLineInMm2PerGram) {
  const Table example{{1, 6}, {2, 5}};
  // A line counts only if it begins with two numbers separated by blanks or tabs; others are
  // skipped without an error. That is why the lone 7 and "1.0,0.06" leave no entry. Signs are
  // kept: "-1 -0.5" becomes -1 -> -50, and "1.5E-3 +2e1" becomes 0.0015 -> 2000. The map sorts by
  // energy, so descending input gives the same table.
  const ParseCase cases[] = {
      {"final line feed", "1 0.06\n2 0.05\n", example},
      {"no final line feed", "1 0.06\n2 0.05", example},
      {"CRLF", "1 0.06\r\n2 0.05\r\n", example},
      {"headings, blank lines, a single number",
       "Energy Coefficient\n\n1 0.06\n  \t\n7\r\n# MeV cm2/g\n2 0.05\n\n", example},
      {"descending", "2 0.05\n1 0.06\n", example},
      {"extra columns", "1 0.06 0.07 note\n2 0.05\t9\n", example},
      {"commas are no separator", "1.0,0.06\n2 0.05\n", {{2, 5}}},
      {"later duplicate wins", "1 0.06\n2 0.05\n1 0.07\n", {{1, 7}, {2, 5}}},
      {"signs, exponents, tabs", "\t 1.5E-3\t+2e1\n-1 -0.5\n", {{0.0015, 2000}, {-1, -50}}},
      {"nothing usable", "Energy\n\n3\n", {}},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    ExpectTable(Parse(c.text), c.expected);
  }
}

TEST(CrossSectionFile, BundledTableHeadingAddsNothingAndLaterEdgeValuesWin) {
  std::ifstream file(BUNDLED_DATA_FILE);
  ASSERT_TRUE(file) << BUNDLED_DATA_FILE;
  std::string heading;
  int data_lines = 0;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] == '#') {
      heading += line + "\n";
    } else {
      // Every line that does not start with # is counted, even an empty one, so the size check
      // below requires each of them to be a usable row.
      ++data_lines;
    }
  }
  EXPECT_TRUE(Parse(heading).empty());

  // The first stream has been read to its end, so the file is opened afresh for the real parse.
  std::ifstream again(BUNDLED_DATA_FILE);
  Table table;
  read_cross_section_lines(again, table);
  const int absorption_edges = 4;  // energies listed twice: below and above the edge
  // Two lines with one energy share a map key, so each edge makes the table one entry smaller than
  // the number of lines. A bundled table with other repeated energies needs another count here.
  EXPECT_EQ(static_cast<int>(table.size()), data_lines - absorption_edges);
  // The later line of an edge is the value just above it.
  EXPECT_DOUBLE_EQ(table.at(1.217e-3), 438900);
  EXPECT_DOUBLE_EQ(table.at(1.248e-3), 669800);
  EXPECT_DOUBLE_EQ(table.at(1.414e-3), 628700);
  EXPECT_DOUBLE_EQ(table.at(1.110e-2), 19810);
  EXPECT_DOUBLE_EQ(table.at(1.0), 5.727);
}

TEST(PhotonCrossSection, ConstructionLoadsTheDataFileOfTheWorkingDirectorySilently) {
  ModelWithStreams m(std::string("1 0.06\n2 0.05"));
  EXPECT_EQ(m.construction_out, "");
  ExpectTable(m.model.cross_section_table(), {{1, 6}, {2, 5}});
}

TEST(PhotonCrossSection, MissingDataFileIsReportedOnceAndLeavesTheTableEmpty) {
  ModelWithStreams m(std::nullopt);
  // The report goes to standard output, not to the error stream, and construction still completes
  // with an empty table.
  EXPECT_EQ(m.construction_out, " No CS file found ./CoherentGe.xcom\n");
  EXPECT_EQ(m.construction_flushes, 1);
  EXPECT_EQ(m.streams.err(), "");
  EXPECT_TRUE(m.model.cross_section_table().empty());
}

struct DepthCase {
  double energy;
  double mu;  // mm2/g expected from the table 1 -> 6, 2 -> 5
};

TEST(PhotonCrossSection, DepthInterpolatesInsideAndExtrapolatesAlongTheEndSegments) {
  // The line through the two entries is mu = 7 - energy, inside and outside them: 1.5 gives 5.5, 3
  // gives 4 and 0.5 gives 6.5. The depth is then 1 / (0.005323 * mu).
  const DepthCase cases[] = {
      {1.5, 5.5}, {1, 6}, {2, 5}, {3, 4}, {0.5, 6.5},
  };
  ModelWithStreams m(std::string("1 0.06\n2 0.05\n"));
  for (auto c : cases) {
    SCOPED_TRACE(c.energy);
    // One model serves all cases, so the captured text and flush count are reset before each call.
    m.streams.clear();
    const double depth = m.model.interaction_depth(c.energy);
    EXPECT_NEAR(depth, 1 / (0.005323 * c.mu), 1e-12);
    std::ostringstream line;
    line << "Interaction Depth :" << depth << "\n";
    EXPECT_EQ(m.streams.out(), line.str());
    EXPECT_EQ(m.streams.out_flushes(), 1);
  }
  m.streams.clear();
  m.model.interaction_depth(1.5);
  // Fixes the printed form literally: 1 / (0.005323 * 5.5) with the stream's default six
  // significant digits.
  EXPECT_EQ(m.streams.out(), "Interaction Depth :34.1571\n");
}

TEST(PhotonCrossSection, DepthWithFewerThanTwoEntriesIsNaNAndStillPrinted) {
  // No file, an empty file, and a file whose heading is skipped so that one entry remains; a line
  // cannot be drawn through fewer than two.
  const std::optional<std::string> files[] = {std::nullopt, std::string(""),
                                              std::string("heading\n1 0.06\n")};
  for (auto file : files) {
    SCOPED_TRACE(file ? "file: " + *file : "no file");
    ModelWithStreams m(file);
    EXPECT_TRUE(std::isnan(m.model.interaction_depth(1)));
    // In the case without a file, the missing-file report belongs to construction_out and
    // therefore must not appear here.
    EXPECT_EQ(m.streams.out(), "Interaction Depth :nan\n");
  }
}

}  // namespace

namespace {

TEST(CrossSectionTable, LoadingANamedTableReadsItLikeTheModel) {
  testing_support::TempDir dir;
  const auto path = dir.write("ge.txt", "# MeV cm2/g\n1 0.06\n2 0.05\n");
  ExpectTable(load_cross_section_table(path.string()), {{1, 6}, {2, 5}});
}

TEST(CrossSectionTable, MissingOrUnusableNamedTableIsAnErrorNamingIt) {
  testing_support::TempDir dir;
  const struct {
    const char* name;
    std::optional<std::string> text;  // none: no such file
    const char* message_end;
  } cases[] = {
      {"missing.txt", std::nullopt,
       ": cannot open the attenuation table: No such file or directory"},
      {"empty.txt", std::string(""), ": the attenuation table needs at least two lines"},
      {"one.txt", std::string("1 0.06\n1,2\n"), ": the attenuation table needs at least two lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.path() / c.name;
    // For the missing file nothing is written, but the path is still formed and must appear in the
    // message.
    if (c.text) dir.write(c.name, *c.text);
    try {
      load_cross_section_table(path.string());
      ADD_FAILURE() << "no error";
    } catch (const exogam::Error& error) {
      // Compares the start of the message only: path and cause must match, and further text may
      // follow.
      EXPECT_EQ(std::string(error.what()).rfind(path.string() + c.message_end, 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
