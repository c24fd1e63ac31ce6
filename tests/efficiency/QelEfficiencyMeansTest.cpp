// The mean x of each bin's entries and passed entries, on a sample of the
// project's generator (a europium source: lines, not a spread): the means are
// worked out here from the sample's own values, and sit at the lines rather
// than at the bins' centres. Slices merge to the single run byte for byte,
// means included; parts without exact sums of x (of an older layout, or
// without their records) merge to empty means, never to made-up ones.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::csv_fields;
using testing_support::csv_rows;
using testing_support::read_file;
using testing_support::TempDir;

std::string xxh64(const std::string& bytes) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(XXH64(bytes.data(), bytes.size(), 0)));
  return text;
}

class QelEfficiencyMeans : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 8 Distance 147\n");
    // 10 keV bins: the 121.78 keV line in [120, 130), whose centre is 125.
    dir_.write("eff.txt", "Efficiency E Energy 150 0 1500 FullEnergy\n");
    ASSERT_EQ(run(GENERATE_SAMPLE_PATH, {"-n", "6000", "-s", "3", "-o", "sample.txt"}).exit_status,
              0);
  }

  testing_support::ProgramResult run(const char* program,
                                     const std::vector<std::string>& args) const {
    testing_support::RunOptions options;
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }
  void efficiency(const std::string& output, std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt",
                                     "-I", "sample.txt", "-O", output};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto result = run(QELEFFICIENCY_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
  std::string read(const std::string& name) const { return read_file(dir_.path() / name); }
  void write(const std::string& name, const std::string& text) const { dir_.write(name, text); }

  TempDir dir_;
};

TEST_F(QelEfficiencyMeans, EachBinsMeanIsThatOfItsEntriesAndSitsAtTheLine) {
  // The sample's entries (Energy Theta Phi FullEnergy Flange), summed per bin.
  struct Sums {
    long double total = 0, passed = 0;
    long n = 0, k = 0;
  };
  std::map<std::string, std::vector<Sums>> blocks;  // "all", "3", "8"
  for (const char* block : {"all", "3", "8"}) blocks[block].resize(150);
  std::istringstream sample(read("sample.txt"));
  std::string line;
  std::getline(sample, line);  // the branches
  while (std::getline(sample, line)) {
    std::istringstream values(line);
    double energy, theta, phi;
    int full, flange;
    ASSERT_TRUE(values >> energy >> theta >> phi >> full >> flange) << line;
    if (!(energy >= 0 && energy < 1500)) continue;
    const auto bin = static_cast<std::size_t>(energy / 10);
    for (const char* block : {"all", "3", "8"}) {
      Sums& s = blocks[block][bin];
      s.total += energy;
      ++s.n;
      if (full != 0 && (std::string(block) == "all" || std::to_string(flange) == block)) {
        s.passed += energy;
        ++s.k;
      }
    }
  }
  efficiency("out.csv");
  const auto rows = csv_rows(read("out.csv"));
  ASSERT_EQ(rows[0][9], "x_mean");
  ASSERT_EQ(rows[0][10], "x_mean_passed");
  ASSERT_EQ(rows.size(), 1u + 3 * 152);
  int means = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r[1] + " " + r[2]);
    ASSERT_EQ(r.size(), 11u);
    const std::size_t slot = (i - 1) % 152;
    if (slot == 0 || slot == 151) {  // the underflow and overflow have no mean
      EXPECT_EQ(r[9] + r[10], "");
      continue;
    }
    const Sums& s = blocks[r[1]][slot - 1];
    EXPECT_EQ(r[4], std::to_string(s.n));
    EXPECT_EQ(r[5], std::to_string(s.k));
    for (const auto& [field, sum, count] :
         {std::tuple<std::size_t, long double, long>{9, s.total, s.n}, {10, s.passed, s.k}}) {
      if (count == 0) {
        EXPECT_EQ(r[field], "");
        continue;
      }
      ASSERT_FALSE(r[field].empty());
      const double mean = static_cast<double>(sum / count);
      EXPECT_NEAR(std::stod(r[field]), mean, 1e-12 * mean) << field;
      ++means;
    }
  }
  EXPECT_GT(means, 40);
  // The europium line at 121.78 keV, alone in its bin: every entry there is
  // at the line, and so is the mean, 3.2 keV below the bin's centre.
  const auto& line_bin = rows[1 + 13];
  ASSERT_EQ(line_bin[2], "120");
  EXPECT_EQ(line_bin[9], "121.78");
  EXPECT_EQ(line_bin[10], "121.78");
}

TEST_F(QelEfficiencyMeans, SlicesMergeToTheSingleRunAndRecordTheirExactSums) {
  efficiency("whole.csv", {"--root-output", "one.root"});
  efficiency("a.csv", {"-F", "0", "-L", "2500"});
  efficiency("b.root", {"-F", "2500", "-L", "1700"});  // a ROOT part, with its record
  efficiency("c.csv", {"-F", "4200"});
  const std::string record = read("a.csv.slice");
  EXPECT_NE(record.find("\nmeans exact\nxsums "), std::string::npos) << record;
  const auto merged = run(QELMERGE_PATH, {"-O", "merged.csv", "--root-output", "sum.root", "-E",
                                          "eff.txt", "c.csv", "a.csv", "b.root"});
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));
  // The ROOT file's graphs at the same means: one run's file but for its
  // dates and UUIDs (the graphs' points are read back in JsrootResults).
  EXPECT_EQ(read("sum.root").size(), read("one.root").size());

  // A record whose sums of x are not its part's is refused.
  const std::string edited =
      std::regex_replace(record, std::regex("\nxsums 13 [0-9a-f]+p"), "\nxsums 13 1p");
  ASSERT_NE(edited, record);
  write("a.csv.slice", edited);
  const auto refused = run(QELMERGE_PATH, {"-O", "refused.csv", "c.csv", "a.csv", "b.root"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err,
            "qelmerge: a.csv.slice: the exact sums of x of row 13 do not give the means of "
            "a.csv:15: the record is not this part's\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "refused.csv"));
}

// A part as a run written before the means wrote it: no mean columns, and a
// record without the sums of x (its results hash over the shorter bytes).
void make_old_layout(const TempDir& dir, const std::string& part) {
  std::istringstream in(read_file(dir.path() / part));
  std::string old;
  for (std::string line; std::getline(in, line);) {
    for (int i = 0; i < 2; ++i) line.resize(line.rfind(','));
    old += line + "\n";
  }
  dir.write(part, old);
  std::string record = read_file(dir.path() / (part + ".slice"));
  record.resize(record.find("means exact\n"));
  record = std::regex_replace(record, std::regex("\nresults [0-9a-f]+\n"),
                              "\nresults " + xxh64(old) + "\n");
  dir.write(part + ".slice", record);
}

TEST_F(QelEfficiencyMeans, PartsWithoutExactSumsOfXMergeToEmptyMeans) {
  efficiency("whole.csv");
  const std::string whole = read("whole.csv");
  const std::string warning =
      " carries no exact sums of x (no slice record beside it, or one written before records "
      "held them): the merged x_mean and x_mean_passed are left empty; run the parts as slices "
      "(--first, --limit) and copy their records to merge the means\n";
  struct Case {
    const char* what;
    std::vector<std::string> old_layout;  // parts rewritten as an older run wrote them
    std::vector<std::string> unrecorded;  // parts whose records are removed
    std::string err;
  };
  const Case cases[] = {
      {"both parts of the older layout",
       {"a.csv", "b.csv"},
       {},
       "qelmerge: warning: a.csv" + warning + "qelmerge: warning: b.csv" + warning},
      {"one part of each layout", {"b.csv"}, {}, "qelmerge: warning: b.csv" + warning},
      {"parts without records",
       {},
       {"a.csv", "b.csv"},
       "qelmerge: warning: a.csv" + warning + "qelmerge: warning: b.csv" + warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    efficiency("a.csv", {"-F", "0", "-L", "3000"});
    efficiency("b.csv", {"-F", "3000"});
    for (const auto& part : c.old_layout) make_old_layout(dir_, part);
    for (const auto& part : c.unrecorded) std::filesystem::remove(dir_.path() / (part + ".slice"));
    const auto merged = run(QELMERGE_PATH, {"-O", "merged.csv", "a.csv", "b.csv"});
    ASSERT_EQ(merged.exit_status, 0) << merged.err;
    EXPECT_EQ(merged.err, c.err);
    // The counts, efficiencies and intervals of one run; no mean.
    EXPECT_EQ(read("merged.csv"), testing_support::without_means(whole));
  }
  // An older part alone reads as it was written (no means to merge).
  const auto alone = run(QELMERGE_PATH, {"-O", "alone.csv", "a.csv"});
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  const auto rows = csv_rows(read("alone.csv"));
  EXPECT_EQ(rows[0].back(), "x_mean_passed");

  // An older slice alone: its merged record claims no exact sums of x (which
  // would read as zero sums in a later merge), and the means' loss is said.
  efficiency("a.csv", {"-F", "0", "-L", "3000"});
  make_old_layout(dir_, "a.csv");
  const auto old_alone = run(QELMERGE_PATH, {"--allow-incomplete", "-O", "old.csv", "a.csv"});
  ASSERT_EQ(old_alone.exit_status, 0) << old_alone.err;
  EXPECT_NE(old_alone.err.find("qelmerge: warning: a.csv" + warning), std::string::npos)
      << old_alone.err;
  EXPECT_EQ(read("old.csv.slice").find("means exact"), std::string::npos) << read("old.csv.slice");
  // A ROOT part alone without its record holds no means: said too.
  efficiency("c.root", {"-F", "3000"});
  std::filesystem::remove(dir_.path() / "c.root.slice");
  const auto root_alone = run(QELMERGE_PATH, {"-O", "root-alone.csv", "c.root"});
  ASSERT_EQ(root_alone.exit_status, 0) << root_alone.err;
  EXPECT_NE(root_alone.err.find("qelmerge: warning: c.root" + warning), std::string::npos)
      << root_alone.err;
}

}  // namespace
