// qelefficiency on real ROOT files: for x and passed branches of several types
// the results file holds, bin by bin, the counts worked out here from the
// values listed in expected/, and the mean x of each bin's entries and passed
// entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CsvText.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using root_files::ExpectedTree;
using root_files::load_expected;

// One run of the program and the input of its expected counts. The cases below fill it by
// position, so a new field belongs at the end with a default, or every case shifts.
struct RunCase {
  const char* name;
  std::vector<const char*> parts;  // expected/ names, one -I each, in chain order
  const char* x;
  int bins;
  double low;
  double high;  // high - low a power of two, so that every bin edge is exact
  const char* passed;
  // An index into the whole chain, counted from 0 across its files, not within each file.
  long long first = 0;
  long long limit = -1;  // not positive: no limit
};

// GoogleTest prints a failing parameter through this, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& out, const RunCase& c) {
  return out << c.name;
}

// Writes 17 significant digits, enough for any double to read back as the same value, so the
// definitions file carries exactly the edges this test computes with. The stream's default of 6
// digits would round some.
std::string number(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

// The four vectors have the same length, bins + 2, and share the slot as index.
struct BinCounts {
  std::vector<unsigned long> total;
  std::vector<unsigned long> passed;
  // The sums of x over each slot's entries and passed entries.
  std::vector<long double> total_x, passed_x;
  // Every entry visited, underflow and overflow included; the test looks for this number in the
  // program's output.
  long long entries = 0;
};

// Slot 0 the underflow, 1..bins the bins, bins+1 the overflow (and NaN).
BinCounts expected_counts(const RunCase& c, const std::vector<ExpectedTree>& parts) {
  // Both lists run over the chain as a whole: the parts are appended in order, so the same index
  // in x and passed means the same entry as long as each part lists both branches in full.
  std::vector<double> x;
  std::vector<bool> passed;
  for (const auto& part : parts) {
    for (const auto& value : part.branches.at(c.x).at("values"))
      x.push_back(root_files::as_double(value));
    for (const auto& value : part.branches.at(c.passed).at("values"))
      passed.push_back(root_files::is_nonzero(value));
  }
  const auto size = static_cast<long long>(x.size());
  long long end = size;
  // The window is [first, first + limit), cut at the end of the chain. First 25 with limit 40
  // visits entries 25 to 64; a first past the end visits none.
  if (c.limit > 0 && c.first + c.limit < end) end = c.first + c.limit;
  BinCounts counts;
  counts.total.assign(static_cast<std::size_t>(c.bins) + 2, 0);
  counts.passed.assign(counts.total.size(), 0);
  counts.total_x.assign(counts.total.size(), 0);
  counts.passed_x.assign(counts.total.size(), 0);
  for (long long entry = c.first; entry < end; ++entry) {
    const double v = x[static_cast<std::size_t>(entry)];
    std::size_t slot;
    // NaN fails both v < low and v < high, so it lands in the overflow and never reaches the
    // conversion to an integer, which is undefined for it. For 16 bins over [-128, 128), v = -100
    // gives 28 / 256 * 16 = 1.75, floor 1, slot 2.
    if (v < c.low)
      slot = 0;
    else if (!(v < c.high))
      slot = static_cast<std::size_t>(c.bins) + 1;
    else
      slot = 1 + static_cast<std::size_t>(std::floor((v - c.low) / (c.high - c.low) * c.bins));
    ++counts.total[slot];
    counts.total_x[slot] += v;
    if (passed[static_cast<std::size_t>(entry)]) {
      ++counts.passed[slot];
      counts.passed_x[slot] += v;
    }
    ++counts.entries;
  }
  return counts;
}

// Reads the whole text as a number. strtod stops at the first character it cannot use, so "1.5x"
// leaves end before the terminator and fails; an empty text would leave end on the terminator,
// hence its own check. The failure is not fatal and the value is still returned.
double parse(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_TRUE(!text.empty() && *end == '\0') << "'" << text << "' is not a number";
  return value;
}

class EfficiencyOnRootFiles : public ::testing::TestWithParam<RunCase> {};

TEST_P(EfficiencyOnRootFiles, WritesTheCountsOfTheListedValues) {
  // Has to come before load_expected, which throws when the listed file cannot be opened.
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const RunCase& c = GetParam();
  std::vector<ExpectedTree> parts;
  for (const char* part : c.parts) parts.push_back(load_expected(part));
  testing_support::TempDir dir;
  // One definition line, for example "Efficiency Eff MET_px 16 -128 128 NJet".
  dir.write("eff.txt", "Efficiency Eff " + std::string(c.x) + " " + std::to_string(c.bins) + " " +
                           number(c.low) + " " + number(c.high) + " " + c.passed + "\n");
  // The bare file names resolve in the temporary directory, which is the program's working
  // directory. One -T serves the whole chain, so all parts of a case must have the same tree name.
  std::vector<std::string> args = {"-E", "eff.txt", "-T", parts.front().tree, "-O", "out.csv"};
  // The -I order must be the order expected_counts joins the parts in, or -F and -L would cut out
  // different entries.
  for (const auto& part : parts) args.insert(args.end(), {"-I", part.file.string()});
  // -F and -L are given only when a case sets them, so the other cases also cover the program's
  // own defaults.
  if (c.first != 0) args.insert(args.end(), {"-F", std::to_string(c.first)});
  if (c.limit != -1) args.insert(args.end(), {"-L", std::to_string(c.limit)});
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = testing_support::run_program(QELEFFICIENCY_PATH, args, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  const BinCounts expected = expected_counts(c, parts);
  EXPECT_NE(result.out.find(" Number of Event to be treated : " + std::to_string(expected.entries) +
                            " on chain " + parts.front().tree),
            std::string::npos)
      << result.out;
  const auto rows = testing_support::csv_rows(testing_support::read_file(dir.path() / "out.csv"));
  // No Flange branch in these trees: whole-array rows only.
  ASSERT_EQ(rows.size(), expected.total.size() + 1);
  // Exact, since the range and the bin count are both powers of two in the cases below; the edges
  // can therefore be compared with EXPECT_EQ.
  const double width = (c.high - c.low) / c.bins;
  // Row 0 is the header, so slot s is in row s + 1. With 16 bins over [-128, 128) the width is 16
  // and slot 3 runs from -96 to -80.
  for (std::size_t slot = 0; slot < expected.total.size(); ++slot) {
    SCOPED_TRACE("row of slot " + std::to_string(slot));
    const auto& row = rows[slot + 1];
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[0], "Eff");
    EXPECT_EQ(row[1], "all");
    if (slot == 0)
      EXPECT_EQ(row[2], "-inf");
    else
      EXPECT_EQ(parse(row[2]), c.low + width * static_cast<double>(slot - 1));
    if (slot == expected.total.size() - 1)
      EXPECT_EQ(row[3], "inf");
    else
      EXPECT_EQ(parse(row[3]), c.low + width * static_cast<double>(slot));
    EXPECT_EQ(row[4], std::to_string(expected.total[slot]));
    EXPECT_EQ(row[5], std::to_string(expected.passed[slot]));
    // Without entries there is no ratio, so the efficiency and both error columns must be empty;
    // joining them checks all three at once.
    if (expected.total[slot] == 0) {
      EXPECT_EQ(row[6] + row[7] + row[8], "");
    } else {
      // Compared without tolerance, so the file must hold enough digits to read back as the same
      // double.
      EXPECT_EQ(parse(row[6]), static_cast<double>(expected.passed[slot]) /
                                   static_cast<double>(expected.total[slot]));
      // The errors are only checked to lie within 0 and 1; their exact values are not worked out
      // here.
      for (int column : {7, 8}) {
        const double error = parse(row[static_cast<std::size_t>(column)]);
        EXPECT_TRUE(error >= 0 && error <= 1) << row[static_cast<std::size_t>(column)];
      }
    }
    // The means of the bins' entries; the underflow and overflow have none.
    const bool binned = slot > 0 && slot + 1 < expected.total.size();
    // Column 9 is the mean x of all entries of the slot, column 10 that of the passed ones. A bin
    // with entries but none passed has the first and leaves the second empty.
    for (const auto& [column, count, sum] :
         {std::tuple<std::size_t, unsigned long, long double>{9, expected.total[slot],
                                                              expected.total_x[slot]},
          {10, expected.passed[slot], expected.passed_x[slot]}}) {
      if (!binned || count == 0) {
        EXPECT_EQ(row[column], "");
        continue;
      }
      const double mean = static_cast<double>(sum / count);
      // The tolerance is relative above 1 and absolute below: 5e-11 for a mean of 50, 1e-12 for
      // 0.2. It leaves room for sums rounded in another way.
      EXPECT_NEAR(parse(row[column]), mean, 1e-12 * std::max(1.0, std::fabs(mean)))
          << "column " << column;
    }
  }
}

// These name the JSON lists in expected/; each list itself names its ROOT file and tree.
const char* const kHitStrips = "uproot-from-geant4.HitStrips.json";
const char* const kHzzZlib = "uproot-HZZ-zlib.events.json";
const char* const kHzzZstd = "uproot-HZZ-zstd.events.json";
const char* const kSampleRaw = "uproot-sample-6.20.04-uncompressed.sample.json";
const char* const kSampleZlib = "uproot-sample-6.20.04-zlib.sample.json";
const char* const kSampleLz4 = "uproot-sample-6.20.04-lz4.sample.json";
const char* const kSampleLzma = "uproot-sample-6.20.04-lzma.sample.json";
const char* const kSmallFlat = "uproot-small-flat-tree.tree.json";

// A single number after the passed branch is the first entry, as the 2000 of HzzIntByBool; a
// second one is the limit. The names become part of the test names, so they must be unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Runs, EfficiencyOnRootFiles,
    ::testing::Values(
        RunCase{"GeantFloatByInt", {kHitStrips}, "Energy", 16, 0, 8, "Event"},
        RunCase{"HzzZlibFloatByInt", {kHzzZlib}, "MET_px", 16, -128, 128, "NJet"},
        RunCase{"HzzZstdFloatByInt", {kHzzZstd}, "MET_px", 16, -128, 128, "NJet"},
        RunCase{"HzzIntByBool", {kHzzZstd}, "NJet", 4, 0, 4, "triggerIsoMu24", 2000},
        RunCase{"SampleDoubleByInt", {kSampleRaw}, "f8", 8, -16, 16, "i4"},
        RunCase{"SampleShortByBool", {kSampleLzma}, "i2", 8, -8, 8, "b"},
        RunCase{"SampleUnsignedByUnsigned", {kSampleLz4}, "u8", 8, 0, 16, "u1"},
        RunCase{"SampleSignedCharByUnsignedShort", {kSampleZlib}, "i1", 4, -8, 8, "u2"},
        RunCase{"SampleChainFloatByLong",
                {kSampleZlib, kSampleLz4, kSampleLzma, kSampleRaw},
                "f4",
                8,
                -16,
                16,
                "i8",
                25,
                40},
        RunCase{"SmallFlatDoubleByUnsigned", {kSmallFlat}, "Float64", 16, 0, 64, "UInt32"}),
    [](const ::testing::TestParamInfo<RunCase>& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// A -T that names a key of another class (a histogram, a directory) is told
// the trees the file holds that it may mean; a file without trees is not.
struct OtherObjectCase {
  std::filesystem::path file;
  std::string tree, message;  // message after "qelefficiency: FILE: "
};

// Runs each case with --count and no definitions file, and expects exit status 1 and exactly one
// message, compared in full, including the order of the trees it lists.
void expect_refusals(const std::vector<OtherObjectCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    const auto result = testing_support::run_program(
        QELEFFICIENCY_PATH, {"--count", "-I", c.file.string(), "-T", c.tree});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(testing_support::own_messages(result.err),
              "qelefficiency: " + c.file.string() + ": " + c.message + "\n");
  }
}

#ifndef READS_WITH_INSTALLED_ROOT
// Built only without READS_WITH_INSTALLED_ROOT, like the test after it.
TEST(TreeNameOfAnotherObject, IsToldTheNearestTreesTheFileHolds) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  expect_refusals({{testing_support::real_root_files() / "uproot-from-geant4.root", "edep_inner",
                    "key 'edep_inner' is a TH1D, not a tree; check the tree's name (-T); it "
                    "holds 'Details', 'HitStrips', 'TrackedRays', 'GeneratedTracks'"}});
}

TEST(TreeNameOfAnotherObject, ADirectoryIsToldItsTreesAndAFileWithoutTreesNothingMore) {
  SKIP_WITHOUT_ROOT_CORPUS();
  const auto corpus = testing_support::root_corpus();
  // Trees inside directories are listed by their path, those of other directories too. The second
  // file holds no tree, so its message ends after the class of the key.
  expect_refusals({{corpus / "uproot-issue-513.root", "TrkAnaNeg",
                    "key 'TrkAnaNeg' is a TDirectory, not a tree; check the tree's name (-T); "
                    "it holds 'TrkAnaNeg/trkana', 'TrkAnaPos/trkana'"},
                   {corpus / "uproot-histograms.root", "one", "key 'one' is a TH1F, not a tree"}});
}
#endif

}  // namespace
