// qelefficiency counting in bulk (the bundled reader's blocks of entries,
// counted on the framework's thread) against the count entry by entry
// (QEL_FILL_PER_ENTRY=1), byte for byte: the results, the slice records, the
// messages and the exit status, over both formats and a chain mixing them,
// slices, weights, expressions, crystals, and passes that stop midway.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::joined;
using testing_support::lines_of;
using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

// Row `entry` (0-based) with its column `column` set to `value`.
void set_value(std::vector<std::string>& lines, int entry, int column, const std::string& value) {
  std::istringstream in(lines[static_cast<std::size_t>(entry) + 1]);
  std::vector<std::string> values;
  for (std::string v; in >> v;) values.push_back(v);
  values[static_cast<std::size_t>(column)] = value;
  std::string row;
  for (const auto& v : values) row += (row.empty() ? "" : " ") + v;
  lines[static_cast<std::size_t>(entry) + 1] = row;
}

// Columns of the generator's sample with --weight --crystals.
constexpr int kTheta = 1;
constexpr int kFullEnergy = 3;
constexpr int kFlange = 4;
constexpr int kWeight = 7;

class QelEfficiencyBulk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const TempDir& dir = *dir_;
    dir.write("exogam.txt",
              "Exogam Flange 3 Distance 147\nExogam Flange 8 Distance 147\n"
              "Exogam Flange 16 Distance 147\n");
    std::string every_flange;
    for (int flange = 1; flange <= 18; ++flange)
      every_flange += "Exogam Flange " + std::to_string(flange) + " Distance 147\n";
    dir.write("every-flange.txt", every_flange);
    dir.write("plain.txt",
              "Efficiency E Energy 16 0 1600 FullEnergy\nEfficiency T Theta 10 0 3.2 FullEnergy\n");
    dir.write("weighted.txt",
              "Efficiency W Energy 16 0 1600 FullEnergy weight=Weight\n"
              "Efficiency X Energy 16 0 1600 FullEnergy weight=\"Weight * Theta\"\n"
              "Efficiency T Theta 10 0 3.2 FullEnergy\n");
    dir.write("expressions.txt",
              "Efficiency E Energy 16 0 1600 \"FullEnergy != 0\" select=\"Theta < 3\"\n"
              "Efficiency H \"Energy / 2\" 16 0 800 FullEnergy\n"
              "Efficiency T Theta 10 0 3.2 FullEnergy\n");
    dir.write("two-d.txt",
              "Efficiency2D C Energy 8 0 1600 Theta 4 0 3.2 FullEnergy weight=Weight\n"
              "Efficiency2D D \"Energy / 2\" 8 0 800 Theta 4 0 3.2 FullEnergy\n"
              "Efficiency E Energy 16 0 1600 FullEnergy\n");
    ASSERT_EQ(run(GENERATE_SAMPLE_PATH, {"-n", "30000", "-s", "7", "--weight", "--format",
                                         "rntuple", "-o", "rntuple.root"})
                  .exit_status,
              0);
    // Several chunks of rows and many baskets, of other sizes per branch.
    const ProgramResult generated = run(GENERATE_SAMPLE_PATH, {"-n", "60000", "-s", "5", "--weight",
                                                               "--crystals", "-o", "sample.txt"});
    ASSERT_EQ(generated.exit_status, 0) << generated.err;
    ASSERT_EQ(run(GENERATE_SAMPLE_PATH,
                  {"-n", "50000", "-s", "6", "--weight", "--crystals", "-o", "generated.root"})
                  .exit_status,
              0);
    const std::string sample = read_file(dir.path() / "sample.txt");
    testing_support::TreeFixtureOptions small_baskets;
    small_baskets.basket_bytes = 3000;
    testing_support::write_tree(dir, "sample.root", sample, small_baskets);

    // A malformed row at entry 40000.
    auto lines = lines_of(sample);
    lines[40001] = "1 2 3";
    dir.write("bad-row.txt", joined(lines));
    // A weight below zero at entry 30000, in both formats; with a malformed
    // row after it too.
    lines = lines_of(sample);
    set_value(lines, 30000, kWeight, "-1");
    dir.write("negative-weight.txt", joined(lines));
    testing_support::write_tree(dir, "negative-weight.root", joined(lines), small_baskets);
    lines[30011] = "1 2 3";
    dir.write("weight-then-bad-row.txt", joined(lines));
    // An expression's weight refused on the last entry of the eighth batch
    // of 4096 entries, found late in its count, and a plain weight on the
    // first of the ninth, found at once: the earlier is the pass's error
    // whichever batch fails first.
    lines = lines_of(sample);
    set_value(lines, 8 * 4096 - 1, kTheta, "-2");
    set_value(lines, 8 * 4096, kWeight, "-1");
    testing_support::write_tree(dir, "refusals-in-two-batches.root", joined(lines), small_baskets);
    // Two hundred passed entries on no flange, their values falling, spread
    // over the batches; every other passed entry is on a listed flange. The
    // warning keeps the first values met and names the smallest of those, so
    // it names the same only if the batches record them in the pass's order.
    lines = lines_of(sample);
    for (int k = 0; k < 200; ++k) {
      set_value(lines, 100 + 290 * k, kFullEnergy, "1");
      set_value(lines, 100 + 290 * k, kFlange, std::to_string(1000 - k));
    }
    testing_support::write_tree(dir, "outsiders.root", joined(lines), small_baskets);
    // An expression's weight refused at entry 20001, then a plain weight at
    // 20100, in the same block of 4096 entries, and a malformed row after both.
    lines = lines_of(sample);
    set_value(lines, 20001, kTheta, "-2");
    set_value(lines, 20100, kWeight, "-1");
    dir.write("two-refusals.txt", joined(lines));
    lines[20201] = "1 2 3";
    dir.write("two-refusals-then-bad-row.txt", joined(lines));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                           bool per_entry = false) {
    RunOptions options;
    options.workdir = dir_->path().string();
    if (per_entry) options.environment = {"QEL_FILL_PER_ENTRY=1"};
    return testing_support::run_program(program, args, options);
  }

  static TempDir* dir_;
};

TempDir* QelEfficiencyBulk::dir_ = nullptr;

struct Case {
  const char* name;
  std::vector<std::string> args;  // before -O
  int exit_status;
  // Runs in bulk, each against the run per entry: batches counted on several
  // threads finish in an order that changes from run to run.
  int bulk_runs = 1;
};

TEST_F(QelEfficiencyBulk, CountsAsThePassEntryByEntryDoes) {
  const std::vector<Case> cases = {
      {"text", {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.txt"}, 0},
      {"ROOT", {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.root"}, 0},
      {"generated ROOT", {"-D", "exogam.txt", "-E", "plain.txt", "-I", "generated.root"}, 0},
      {"whole array only", {"-E", "plain.txt", "-I", "sample.root"}, 0},
      {"chain of both formats",
       {"-D", "exogam.txt", "-E", "expressions.txt", "-I", "sample.root", "sample.txt",
        "generated.root"},
       0},
      {"text slice",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.txt", "--first", "12345", "--limit",
        "23456"},
       0},
      {"chain slice across files",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "sample.root", "generated.root", "--first",
        "55555", "--limit", "12345"},
       0},
      {"limit past the end",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.root", "--first", "59000", "--limit",
        "5000"},
       0},
      {"weights", {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "sample.txt"}, 0},
      {"two variables", {"-D", "exogam.txt", "-E", "two-d.txt", "-I", "sample.root"}, 0},
      {"an RNTuple, then a tree",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "rntuple.root", "sample.root"},
       0},
      {"an RNTuple slice",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "rntuple.root", "generated.root", "--first",
        "777", "--limit", "40000"},
       0},
      {"weights, ROOT", {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "generated.root"}, 0},
      {"expressions", {"-D", "exogam.txt", "-E", "expressions.txt", "-I", "sample.root"}, 0},
      {"crystals",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "sample.txt", "--crystal", "Crystal"},
       0},
      {"flange and crystal expressions",
       {"-D", "exogam.txt", "-E", "expressions.txt", "-I", "generated.root", "--flange",
        "DetID + 1", "--crystal", "Crystal * 1"},
       0},
      {"slice with crystals",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "generated.root", "--first", "100",
        "--crystal", "Crystal"},
       0},
      {"flange values outside the list",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.root", "--flange", "Theta * 1"},
       0},
      {"flange values outside the list, in the pass's order",
       {"-D", "every-flange.txt", "-E", "plain.txt", "-I", "outsiders.root"},
       0,
       10},
      {"crystal values that are no crystal",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "sample.txt", "--crystal", "Phi"},
       0},
      {"malformed row", {"-D", "exogam.txt", "-E", "plain.txt", "-I", "bad-row.txt"}, 1},
      {"malformed row after a ROOT file",
       {"-D", "exogam.txt", "-E", "expressions.txt", "-I", "sample.root", "bad-row.txt"},
       1},
      {"slice that ends before a malformed row",
       {"-D", "exogam.txt", "-E", "plain.txt", "-I", "bad-row.txt", "--limit", "40000"},
       0},
      {"weight refused",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "negative-weight.txt"},
       1},
      {"weight refused, ROOT",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "negative-weight.root"},
       1},
      {"weights refused in two batches",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "refusals-in-two-batches.root"},
       1,
       10},
      {"weight refused, then a malformed row",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "weight-then-bad-row.txt"},
       1},
      {"slice that ends before a refused weight",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "negative-weight.txt", "--limit", "30000"},
       0},
      {"an expression's weight and a plain one refused",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "two-refusals.txt"},
       1},
      {"both refused, then a malformed row",
       {"-D", "exogam.txt", "-E", "weighted.txt", "-I", "two-refusals-then-bad-row.txt"},
       1},
  };
  struct Run {
    ProgramResult program;
    std::string results, record;
  };
  const auto path = dir_->path() / "out.csv";
  const auto record = dir_->path() / "out.csv.slice";
  const auto run_case = [&](const std::vector<std::string>& args, bool per_entry) {
    std::filesystem::remove(path);
    std::filesystem::remove(record);
    Run r{run(QELEFFICIENCY_PATH, args, per_entry), "", ""};
    if (std::filesystem::exists(path)) r.results = read_file(path);
    if (std::filesystem::exists(record)) r.record = read_file(record);
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-O", "out.csv"});
    const Run per_entry = run_case(args, true);
    ASSERT_EQ(per_entry.program.exit_status, c.exit_status) << per_entry.program.err;
    for (int i = 0; i < c.bulk_runs; ++i) {
      const Run bulk = run_case(args, false);
      EXPECT_EQ(bulk.program.exit_status, per_entry.program.exit_status) << bulk.program.err;
      EXPECT_EQ(testing_support::own_messages(bulk.program.err),
                testing_support::own_messages(per_entry.program.err));
      EXPECT_EQ(bulk.results.empty(), c.exit_status != 0);
      EXPECT_TRUE(bulk.results == per_entry.results) << "the results differ";
      EXPECT_TRUE(bulk.record == per_entry.record) << "the slice records differ";
    }
  }
}

}  // namespace
