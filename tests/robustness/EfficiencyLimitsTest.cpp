// qelefficiency at the edges of what it accepts: ranges at the ends of the
// doubles, the cap on histogram cells, settings files that never end, inputs
// that can be read only once, efficiency names that would not stay plain CSV
// text, and text-tree descriptions that are wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "CsvText.h"
#include "RunProgram.h"
#include "Sanitized.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

// Runs qelefficiency on settings and inputs at or just past its limits, and compares either the
// rows of its CSV or its exact error text with values worked out here. Most tests follow one path:
// prepare writes a full set of files into a temporary folder, run_in starts the program there, and
// the result is checked directly or parsed by rows_of. The cases are tables fed to parameterized
// tests, whose messages depend on the line counts, bin counts and flange counts set by the
// helpers. The wide-tree test builds its own files and recounts every bin from the rule that
// generated the rows.
const char* const kBranches = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";

// Runs qelefficiency in a folder holding run.root (`rows` under the usual
// branches), eff.txt (`definitions`) and exogam.txt (flanges 3 and 7).
testing_support::ProgramResult run_in(const TempDir& dir, const std::vector<std::string>& args,
                                      const std::string& stdin_text = "") {
  // No output option is added here. The tests that leave out -O look for efficiency.csv in the
  // work folder, so that name is part of what they check.
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  options.stdin_text = stdin_text;
  return testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);
}

// Writes the same set of files for every test, whether it uses them all or not; the arguments of
// the run decide which are read. `definitions` is written as it stands, so callers supply the
// newlines, and the line numbers expected in messages count from its start.
void prepare(const TempDir& dir, const std::string& definitions, const std::string& rows) {
  dir.write("eff.txt", definitions);
  dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
  std::string flanges;
  // All 18 flanges, which with the whole array make 19 blocks of histograms. The cell-cap case
  // that names flanges.txt depends on this count.
  for (int flange = 1; flange <= 18; ++flange)
    flanges += "Exogam Flange " + std::to_string(flange) + " Distance 147\n";
  dir.write("flanges.txt", flanges);
  testing_support::write_tree(dir, "run.root", kBranches + rows);
}

// The first six columns of a results row, which are the ones the tests compare; rows_of ignores
// the columns after them.
struct CsvRow {
  std::string name, flange;
  double low = 0, high = 0;
  long total = 0, passed = 0;
};

// Turns the CSV text into typed rows in file order, with the header dropped. Callers rely on that
// order: for one whole-array efficiency the first row is the one below the range and the last the
// one above it.
std::vector<CsvRow> rows_of(const std::string& csv) {
  std::vector<CsvRow> rows;
  const auto lines = testing_support::csv_rows(csv);
  for (std::size_t i = 1; i < lines.size(); ++i) {  // after the header
    const auto& f = lines[i];
    // Reports a short row as a failure of the calling test, and the next line then skips it, so
    // the indexing below never goes past the end. The first row has index 0, hence i + 1 for the
    // line.
    EXPECT_GE(f.size(), 6u) << "line " << i + 1;
    if (f.size() < 6) continue;
    CsvRow row;
    row.name = f[0];
    row.flange = f[1];
    // strtod also reads "inf" and "-inf", which the outermost rows need for their open ends.
    row.low = std::strtod(f[2].c_str(), nullptr);
    row.high = std::strtod(f[3].c_str(), nullptr);
    row.total = std::atol(f[4].c_str());
    row.passed = std::atol(f[5].c_str());
    rows.push_back(row);
  }
  return rows;
}

// --- Ranges at the ends of the doubles ---

struct RangeCase {
  const char* name;
  std::string definition;  // the line of eff.txt
  std::string rows;        // entries of run.root
  // Repeats the number of bins in `definition`; the two must agree, as the number of rows expected
  // is worked out from this one.
  int bins;
  // Must list the same numbers as the first column of `rows`, since the expected counts come from
  // here while the program reads the tree.
  std::vector<double> xs;  // the Energy values of `rows`
};

std::ostream& operator<<(std::ostream& out, const RangeCase& c) {
  return out << c.name;
}

class ExtremeRange : public ::testing::TestWithParam<RangeCase> {};

// bins / (high - low) once overflowed to infinity (a bin index of INT_MIN and a
// fill far outside the counters), and (high - low) * i to edges of inf.
TEST_P(ExtremeRange, GivesFiniteIncreasingEdgesAndCountsInTheRightBins) {
  // The checks build on each other: first that the run succeeded, then the number of rows, then
  // that the edges are finite and join up, and last the counts. The counts are compared using the
  // edges the program printed, so a wrong bin shows even where rounding moves an edge.
  const RangeCase& c = GetParam();
  TempDir dir;
  prepare(dir, c.definition + "\n", c.rows);
  const auto result = run_in(dir, {"-E", "eff.txt", "-I", "run.root"});
  ASSERT_EQ(result.signal, 0) << result.err;
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = rows_of(read_file(dir.path() / "efficiency.csv"));
  // Without -D there is only the whole array, so the file holds one row per bin and two more,
  // below and above the range. An ASSERT, as the code after it uses front() and back().
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.bins) + 2);
  EXPECT_TRUE(std::isinf(rows.front().low) && std::isinf(rows.back().high));
  // Leaves out the first and last rows, whose outer edges are infinite. Row i + 1 still exists for
  // the last i, so the last bin is also compared with the row above the range.
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
    ASSERT_TRUE(std::isfinite(rows[i].low) && std::isfinite(rows[i].high)) << "row " << i;
    ASSERT_LT(rows[i].low, rows[i].high) << "row " << i;
    // Exact equality is intended: a shared edge printed in two ways would leave a gap or an
    // overlap, and an entry there would be counted in no row or in two.
    ASSERT_EQ(rows[i].high, rows[i + 1].low) << "row " << i;
  }
  // Every entry in the row whose [low, high) holds it, and nowhere else.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    long expected = 0;
    // The upper edge is excluded, so an entry lying exactly on an edge belongs to the row that
    // starts there. && binds more tightly than ?:, so both conditions decide whether 1 is added.
    for (double x : c.xs) expected += rows[i].low <= x && x < rows[i].high ? 1 : 0;
    // An ASSERT stops at the first wrong row; the wider case has 1000002 rows and could otherwise
    // print as many failures.
    ASSERT_EQ(rows[i].total, expected)
        << "row " << i << " [" << rows[i].low << ", " << rows[i].high << ")";
  }
}

// TinyWidth: 1000 / 1e-306 is 1e309, above the largest double of about 1.8e308, while each bin is
// 1e-309 wide; 9.995e-307 lies 999.5 bins up and so in the last one. HugeWidth: the width 2e303
// times a bin number passes the largest double from about 90000 on, though every edge lies within
// 1e303 of zero. Its entries are the low end itself, which is included, the middle, and a value
// half a bin below the high end.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ExtremeRange,
    ::testing::Values(RangeCase{"TinyWidth",
                                "Efficiency Tiny Energy 1000 0 1e-306 FullEnergy",
                                "0 1 0 1 3\n5e-307 1 0 1 3\n9.995e-307 1 0 0 7\n",
                                1000,
                                {0, 5e-307, 9.995e-307}},
                      RangeCase{"HugeWidth",
                                "Efficiency Huge Energy 1000000 -1e303 1e303 FullEnergy",
                                "-1e303 1 0 1 3\n0 1 0 0 7\n9.99999e302 1 0 0 7\n",
                                1000000,
                                {-1e303, 0, 9.99999e302}}),
    [](const ::testing::TestParamInfo<RangeCase>& test) { return std::string(test.param.name); });

// --- Definitions refused, each with its reason, before the inputs are read ---

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;  // with eff.txt holding `definitions`
  std::string definitions;
  // The text after "qelefficiency: " and without the final newline; the test adds both and
  // compares the whole of standard error.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return out << c.name;
}

std::string many_definitions(int count, int bins) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "Efficiency E" + std::to_string(i) + " Energy " + std::to_string(bins) +
            " 0 30 FullEnergy\n";
  return text;
}

// Completes "at most 4000000" in the messages, so it has to begin with a space.
const std::string kCells =
    " are kept in memory: use fewer bins, efficiencies or flanges, or split the run";

class RefusedDefinition : public ::testing::TestWithParam<RefusedCase> {};

// The tree and the detector files are good in every case, so the refusal can only come from
// eff.txt.
TEST_P(RefusedDefinition, NamesTheLineAndTheReason) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  prepare(dir, c.definitions, "5 1 0 0 7\n");
  const auto result = run_in(dir, c.args);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 1);
  // Compares all of standard error, so a second message or a warning beside the expected one also
  // fails the test.
  EXPECT_EQ(result.err, "qelefficiency: " + c.message + "\n");
  // prepare writes no efficiency.csv, so its presence here would mean that the program had started
  // on its results before refusing the definition.
  EXPECT_FALSE(fs::exists(dir.path() / "efficiency.csv"));
}

// exogam.txt names two flanges, so every efficiency takes three blocks of cells: the whole array
// and one for each flange. kWholeArray below takes one.
const std::vector<std::string> kWithFlanges = {"-D",      "exogam.txt", "-E",
                                               "eff.txt", "-I",         "run.root"};
const std::vector<std::string> kWholeArray = {"-E", "eff.txt", "-I", "run.root"};

INSTANTIATE_TEST_SUITE_P(
    Definitions, RefusedDefinition,
    ::testing::Values(
        RefusedCase{"WidthBeyondTheLargestDouble", kWholeArray,
                    "Efficiency Wide Energy 10 -1e308 1e308 FullEnergy\n",
                    "eff.txt:1: the range's width, high 1e308 - low -1e308, is larger than the "
                    "largest double; narrow the range"},
        RefusedCase{"BinsNarrowerThanTheSmallestDouble", kWholeArray,
                    "Efficiency Narrow Energy 2 0 5e-324 FullEnergy\n",
                    "eff.txt:1: each of 2 bins over [0, 5e-324) would be narrower than the "
                    "smallest double; use fewer bins or a wider range"},
        RefusedCase{"OneDefinitionOverTheCellCap",
                    {"-D", "flanges.txt", "-E", "eff.txt", "-I", "run.root"},
                    "Efficiency Fine Energy 1000000 0 30 FullEnergy\n",
                    "eff.txt:1: the efficiencies up to this line need 19000038 histogram cells "
                    "((bins + 2) per efficiency, times 19 for the whole array and each flange); "
                    "at most 4000000" +
                        kCells},
        RefusedCase{"ManyDefinitionsOverTheCellCap", kWithFlanges, many_definitions(100000, 150),
                    "eff.txt:8772: the efficiencies up to this line need 4000032 histogram cells "
                    "((bins + 2) per efficiency, times 3 for the whole array and each flange); "
                    "at most 4000000" +
                        kCells},
        // A two-variable efficiency's cells are (xbins + 2) × (ybins + 2) per block.
        RefusedCase{"TwoVariablesOverTheCellCap", kWholeArray,
                    "Efficiency2D Map Energy 2000 0 1500 Theta 2000 0 3.2 FullEnergy\n",
                    "eff.txt:1: the efficiencies up to this line need 4008004 histogram cells "
                    "((bins + 2) per efficiency, (xbins + 2) × (ybins + 2) per two-dimensional "
                    "one, times 1 for the whole array); at most 4000000" +
                        kCells},
        RefusedCase{"TwoVariablesTimesFlangesOverTheCellCap", kWithFlanges,
                    "Efficiency E Energy 10 0 1500 FullEnergy\n"
                    "Efficiency2D Map Energy 1200 0 1500 Theta 1200 0 3.2 FullEnergy\n",
                    "eff.txt:2: the efficiencies up to this line need 4334448 histogram cells "
                    "((bins + 2) per efficiency, (xbins + 2) × (ybins + 2) per two-dimensional "
                    "one, times 3 for the whole array and each flange); at most 4000000" +
                        kCells},
        RefusedCase{"FormulaName", kWholeArray, "Efficiency =1+1 Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name '=1+1' must not start with '=', '+', '-' or '@' (a "
                    "spreadsheet takes it for a formula)"},
        RefusedCase{"PlusName", kWholeArray, "Efficiency +x Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name '+x' must not start with '=', '+', '-' or '@' (a "
                    "spreadsheet takes it for a formula)"},
        RefusedCase{"MinusName", kWholeArray, "Efficiency -x Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name '-x' must not start with '=', '+', '-' or '@' (a "
                    "spreadsheet takes it for a formula)"},
        RefusedCase{"AtName", kWholeArray, "Efficiency @SUM(A1) Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name '@SUM(A1)' must not start with '=', '+', '-' or '@' (a "
                    "spreadsheet takes it for a formula)"},
        RefusedCase{"EscapeSequenceName", kWholeArray,
                    "Efficiency a\x1b[31mb Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name 'a\\x1b[31mb' holds a byte that is no printable character "
                    "(27 at byte 2)"},
        RefusedCase{"NulByteName", kWholeArray,
                    std::string("Efficiency a\0b Energy 3 0 30 FullEnergy\n", 40),
                    "eff.txt:1: name 'a\\x00b' holds a byte that is no printable character "
                    "(0 at byte 2)"},
        RefusedCase{"BrokenUtf8Name", kWholeArray, "Efficiency caf\xe9 Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name 'caf\\xe9' holds a byte that is no printable character (233 "
                    "at byte 4)"},
        RefusedCase{"QuoteName", kWholeArray, "Efficiency a\"b Energy 3 0 30 FullEnergy\n",
                    "eff.txt:1: name 'a\"b' must not contain ',' or '\"'"}),
    [](const ::testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.name); });

// The counterpart of the refused names: the accented letter takes two bytes above 127 in UTF-8,
// while the single byte 0xe9 in the table above is refused.
TEST(EfficiencyName, PrintableUtf8IsKept) {
  TempDir dir;
  prepare(dir, "Efficiency Efficacité Energy 3 0 30 FullEnergy\n", "5 1 0 0 7\n");
  const auto result = run_in(dir, kWholeArray);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // The newline in front ties the match to the start of a row. The one entry has Energy 5 and
  // FullEnergy 0, so the bin from 0 to 10 holds 1 entry of which 0 passed.
  EXPECT_NE(read_file(dir.path() / "efficiency.csv").find("\nEfficacité,all,0,10,1,0,"),
            std::string::npos);
}

// --- Settings files and inputs that never end or can be read only once ---

struct EndlessCase {
  const char* name;
  const char* option;  // -D or -E
  const char* device;
  // What must follow "DEVICE:" in the error. The random device cannot have a fixed text, so its
  // cases leave this empty and check only the beginning, up to the colon after the device's name.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const EndlessCase& c) {
  return out << c.name;
}

class EndlessSettingsFile : public ::testing::TestWithParam<EndlessCase> {};

// Read whole before their first line was checked, these grew until memory ran out.
TEST_P(EndlessSettingsFile, StopsAtTheFirstLine) {
  const EndlessCase& c = GetParam();
  if (!fs::exists(c.device)) GTEST_SKIP() << "no " << c.device;
  TempDir dir;
  prepare(dir, "Efficiency Eff Energy 3 0 30 FullEnergy\n", "5 1 0 0 7\n");
  std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt", "-I", "run.root"};
  // Replaces the value after the option under test and leaves the other files good, so the error
  // must be about the device.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2)
    if (args[i] == c.option) args[i + 1] = c.device;
  const auto result = run_in(dir, args);
  EXPECT_EQ(result.exit_status, 1);
  // rfind from position 0 matches only at the start, so nothing may be printed before this
  // message. The message's end is left open.
  EXPECT_EQ(result.err.rfind("qelefficiency: " + std::string(c.device) + ":" + c.message, 0), 0u)
      << result.err.substr(0, 300);
  // Bounds the message because the start of an endless line could be quoted in it; the failure
  // text above cuts the output for the same reason.
  EXPECT_LT(result.err.size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EndlessSettingsFile,
    ::testing::Values(
        EndlessCase{"DetectorZero", "-D", "/dev/zero",
                    "1: line is longer than 65536 bytes; check that this is the detector file"},
        EndlessCase{"EfficiencyZero", "-E", "/dev/zero",
                    "1: line is longer than 65536 bytes; check that this is the efficiency file"},
        EndlessCase{"DetectorRandom", "-D", "/dev/urandom", ""},
        EndlessCase{"EfficiencyRandom", "-E", "/dev/urandom", ""}),
    [](const ::testing::TestParamInfo<EndlessCase>& test) { return std::string(test.param.name); });

// `message` also selects the checks: when it is empty the run must be silent and write results,
// otherwise standard error must be exactly this message.
struct OnceCase {
  const char* name;
  std::vector<std::string> args;  // "fifo" is a FIFO nothing writes to
  std::string stdin_text;         // the pipe on standard input
  int exit_status;
  std::string message;  // expected in standard error (empty: none)
};

std::ostream& operator<<(std::ostream& out, const OnceCase& c) {
  return out << c.name;
}

class ReadOnceInput : public ::testing::TestWithParam<OnceCase> {};

// A FIFO given as -I once hung (its existence check opened it and threw the
// writer's data away); one as -E with no writer blocked for ever.
TEST_P(ReadOnceInput, IsReadOnceOrRefusedAtOnce) {
  const OnceCase& c = GetParam();
  TempDir dir;
  prepare(dir, "Efficiency Eff Energy 3 0 30 FullEnergy\n", "5 1 0 0 7\n15 1 0 1 3\n");
  // Made for every case, though only those naming "fifo" open it. The test never opens it for
  // writing, so a plain blocking open for reading would wait without end.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const auto result = run_in(dir, c.args, c.stdin_text);
  EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
  if (c.message.empty()) {
    EXPECT_EQ(result.err, "");
    // Of the two entries, the one with Energy 15 passed, so the bin from 10 to 20 holds 1 entry, 1
    // passed and an efficiency of 1. This shows that the pipe's content was used and not just
    // accepted.
    EXPECT_NE(read_file(dir.path() / "efficiency.csv").find("\nEff,all,10,20,1,1,1,"),
              std::string::npos);
  } else {
    EXPECT_EQ(result.err, "qelefficiency: " + c.message + "\n");
  }
}

// Follows "it is a FIFO or pipe" or "it is a device", so it starts with a comma and fits both.
const std::string kReadTwice =
    ", which can be read only once, and an input is read twice (checked before the pass, then "
    "treated); give a regular file";
const std::string kNoWriter =
    ": it is a FIFO or pipe that nothing writes to (or that ended before its first byte); start "
    "its writer first, or give a regular file";

// The same kind of source is treated differently by option: a pipe with data is refused as -I,
// which is read twice, but accepted as -E or -D, which take one pass. A FIFO without a writer is
// refused for all three, with its own reason for the settings files.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadOnceInput,
    ::testing::Values(
        OnceCase{"InputFifo",
                 {"-E", "eff.txt", "-I", "fifo"},
                 "",
                 1,
                 "fifo: cannot open the input file: it is a FIFO or pipe" + kReadTwice},
        OnceCase{"InputPipe",
                 {"-E", "eff.txt", "-I", "/dev/stdin"},
                 "Energy/D:FullEnergy/I\n1 1\n",
                 1,
                 "/dev/stdin: cannot open the input file: it is a FIFO or pipe" + kReadTwice},
        OnceCase{"InputDevice",
                 {"-E", "eff.txt", "-I", "/dev/zero"},
                 "",
                 1,
                 "/dev/zero: cannot open the input file: it is a device" + kReadTwice},
        OnceCase{"EfficiencyFifoWithoutWriter",
                 {"-E", "fifo", "-I", "run.root"},
                 "",
                 1,
                 "fifo: cannot read the efficiency file" + kNoWriter},
        OnceCase{"DetectorFifoWithoutWriter",
                 {"-D", "fifo", "-E", "eff.txt", "-I", "run.root"},
                 "",
                 1,
                 "fifo: cannot read the detector file" + kNoWriter},
        OnceCase{"EfficiencyPipe",
                 {"-E", "/dev/stdin", "-I", "run.root"},
                 "Efficiency Eff Energy 3 0 30 FullEnergy\n",
                 0,
                 ""},
        OnceCase{"DetectorPipe",
                 {"-D", "/dev/stdin", "-E", "eff.txt", "-I", "run.root"},
                 "Exogam Flange 3 Distance 147\n",
                 0,
                 ""}),
    [](const ::testing::TestParamInfo<OnceCase>& test) { return std::string(test.param.name); });

// --- Text-tree descriptions that are wrong say what is wrong ---

#ifdef READS_TEXT_TREES
struct DescriptionCase {
  const char* name;
  std::string first_line;
  // Only the part after the fixed sentence that the test puts in front, so each case states just
  // what is particular to it.
  std::string reason;
};

std::ostream& operator<<(std::ostream& out, const DescriptionCase& c) {
  return out << c.name;
}

class WrongDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(WrongDescription, SaysWhyTheFileHoldsNoTree) {
  const DescriptionCase& c = GetParam();
  TempDir dir;
  prepare(dir, "Efficiency Eff Energy 3 0 30 FullEnergy\n", "5 1 0 0 7\n");
  // The row below the description has two values, matching the two branches that the descriptions
  // name, so that the fault lies in the first line.
  dir.write("bad.txt", c.first_line + "\n5 1\n");
  const auto result = run_in(dir, {"-E", "eff.txt", "-I", "bad.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(testing_support::own_messages(result.err),
            "qelefficiency: bad.txt: holds no tree 'SimulatedTree': its first line is not a "
            "branch description such as 'Energy/D:Flange/I': " +
                c.reason + "\n");
}

// Each description has a single fault beside an otherwise good item, so the reason reported does
// not depend on which of several faults is looked at first.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, WrongDescription,
    ::testing::Values(
        DescriptionCase{"DuplicateBranch", "Energy/D:Energy/I",
                        "branch 'Energy' is described twice"},
        DescriptionCase{"Array", "x[3]/D:FullEnergy/I",
                        "'x[3]/D': arrays are not read from text trees; one value per branch"},
        DescriptionCase{"TrailingColon", "Energy/D:FullEnergy/I:",
                        "the description has an empty item (a ':' at an end, or two in a row)"},
        DescriptionCase{"UnknownType", "Energy/Q:FullEnergy/I",
                        "'Energy/Q': the type after '/' must be one letter of D F I i L l S s O C"},
        DescriptionCase{"BadName", "1Energy/D:FullEnergy/I",
                        "'1Energy' is not a branch name (letters, digits and '_', not starting "
                        "with a digit)"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& test) {
      return std::string(test.param.name);
    });

// --- A text tree of 40 000 columns ---

using testing_support::kSanitized;

// Whether row `row` of the wide tree passes: the value of its last column.
bool wide_passed(int row) {
  // Used both to write the last column and to recount the bins, so the two cannot drift apart. Of
  // rows 0 to 9 it passes 0, 3, 6, 7 and 9, which gives 5 passed out of 10 in the first bin.
  return row % 3 == 0 || row % 7 == 0;
}

TEST(WideTextTree, FortyThousandColumnsAreCountedRightWithinAFewGigabytesOfAddressSpace) {
  constexpr int kColumns = 40000;
  constexpr int kRows = 100;
  std::string text = "x/D";
  // Describes x and c1 to c39999, 40000 branches in all. Only c1 names the type /I; the later ones
  // name none and take the type before them, as in ROOT's branch descriptions.
  for (int c = 1; c < kColumns; ++c) text += ":c" + std::to_string(c) + (c == 1 ? "/I" : "");
  text += '\n';
  std::string rows;
  for (int r = 0; r < kRows; ++r) {
    // The half keeps every x away from the bin edges, which are multiples of 10, so no entry
    // depends on how an edge is rounded.
    rows += std::to_string(r) + ".5";
    // Fills c1 to c39998 and leaves the last column to the next line. The alternating values do
    // not follow the pass rule, so reading a neighbouring column instead of the last one gives
    // wrong counts.
    for (int c = 1; c + 1 < kColumns; ++c) rows += c % 2 == 0 ? " 1" : " 0";
    rows += wide_passed(r) ? " 1\n" : " 0\n";
  }
  TempDir dir;
  dir.write("eff.txt", "Efficiency W x 10 0 100 c39999\n");
  dir.write("wide.txt", text + rows);  // 8 MB
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  // Room for the rows many times over, not for one value every 8 bytes of each chunk.
  if (!kSanitized) options.address_space_limit = std::uint64_t{4} << 30;
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PROGRAM, {"-E", "eff.txt", "-I", "wide.txt", "-O", "out.csv"}, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto csv = rows_of(read_file(dir.path() / "out.csv"));
  int checked = 0;
  for (const auto& row : csv) {
    // Drops the rows below and above the range, whose infinite edges fail these comparisons, and
    // keeps the 10 bins.
    if (row.flange != "all" || !(row.low >= 0 && row.high <= 100)) continue;
    long total = 0, passed = 0;
    for (int r = 0; r < kRows; ++r) {
      const double x = r + 0.5;
      if (x >= row.low && x < row.high) {
        ++total;
        passed += wide_passed(r);
      }
    }
    // Adds the bin to any failure reported in the rest of this pass of the loop, since the two
    // comparisons below do not name it.
    SCOPED_TRACE("bin [" + std::to_string(row.low) + ", " + std::to_string(row.high) + ")");
    EXPECT_EQ(row.total, total);
    EXPECT_EQ(row.passed, passed);
    ++checked;
  }
  // Without this count the test would pass if the filter above let no row through.
  EXPECT_EQ(checked, 10);

  // A row short of one value: the message names the line and a few branches,
  // not all 40 000.
  const std::size_t third = rows.find('\n', rows.find('\n') + 1) + 1;
  // Works on a copy with `third` found in the original; both texts are still equal here, so the
  // position holds for either.
  std::string short_rows = rows;
  short_rows.erase(short_rows.find('\n', third) - 2, 2);
  dir.write("short.txt", text + short_rows);
  const auto refused = testing_support::run_program(
      QELEFFICIENCY_PROGRAM, {"-E", "eff.txt", "-I", "short.txt", "-O", "out.csv"}, options);
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err.rfind("qelefficiency: short.txt:4: expected 40000 values (x c1 c2 ", 0), 0u)
      << refused.err.substr(0, 300);
  // The 40000 branch names together would take far more than 1000 bytes, so listing them all fails
  // here.
  EXPECT_LT(refused.err.size(), 1000u);
}
#endif

}  // namespace
