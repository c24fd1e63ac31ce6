// qelefficiency over RNTuples of the corpus, read in place by the bundled
// reader: a chain that mixes an RNTuple file with a TTree file of the same
// name counts both; slices of it merge into the whole run's results; --check
// says its entries; a field that holds no basic value is refused by its kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;

constexpr const char kFile[] = "test_extension_columns_rntuple_v1-0-0-0";

#ifndef READS_WITH_INSTALLED_ROOT

nlohmann::json expected_rntuple() {
  std::ifstream in(testing_support::root_corpus() / "expected" / (std::string(kFile) + ".json"));
  return nlohmann::json::parse(in).at("rntuple_fields").at(0);
}

// The definitions file of the RNTuple's efficiencies, as expected/ gives them.
std::string definitions(const nlohmann::json& rntuple) {
  std::string text;
  for (const auto& d : rntuple.at("definitions"))
    text += "Efficiency " + d.at("x").get<std::string>() + " " + d.at("x").get<std::string>() +
            " " + std::to_string(d.at("bins").get<int>()) + " " +
            d.at("low_text").get<std::string>() + " " + d.at("high_text").get<std::string>() + " " +
            rntuple.at("passed_field").get<std::string>() + "\n";
  return text;
}

// The totals and passed counts of each efficiency's 12 rows of the whole array.
std::map<std::string, std::pair<std::vector<long>, std::vector<long>>> counts(
    const std::string& csv) {
  std::map<std::string, std::pair<std::vector<long>, std::vector<long>>> found;
  const auto rows = testing_support::csv_rows(csv);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() < 6 || rows[i][1] != "all") continue;
    found[rows[i][0]].first.push_back(std::stol(rows[i][4]));
    found[rows[i][0]].second.push_back(std::stol(rows[i][5]));
  }
  return found;
}

class RNTupleRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_ROOT_CORPUS();
    rntuple_ = testing_support::root_corpus() / (std::string(kFile) + ".root");
    expected_ = expected_rntuple();
    definitions_ = dir_.write("efficiency.txt", definitions(expected_));
    // Three entries of a TTree of the same name and branches: int_field 5
    // (passed, bin 1), 0 (not passed, bin 1) and 150 (passed, bin 8); float_field
    // 300 (overflow), -1 (underflow), 100.5 (bin 5).
    tree_ = testing_support::write_tree(
        dir_, "tree.root", "int_field/I:float_field/F\n5 300\n0 -1\n150 100.5\n", {"ntuple"});
  }

  std::vector<std::string> run(const std::vector<std::string>& inputs, const std::string& out,
                               std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-E", definitions_.string(),       "-T", "ntuple",
                                     "-O", (dir_.path() / out).string()};
    for (const auto& input : inputs) args.insert(args.end(), {"-I", input});
    args.insert(args.end(), more.begin(), more.end());
    const auto result = run_program(QELEFFICIENCY_PATH, args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return {testing_support::read_file(dir_.path() / out), result.err};
  }

  testing_support::TempDir dir_;
  fs::path rntuple_, definitions_, tree_;
  nlohmann::json expected_;
};

TEST_F(RNTupleRuns, AChainOfAnRNTupleAndATreeCountsBoth) {
  const auto found = counts(run({rntuple_.string(), tree_.string()}, "mixed.csv").front());
  std::map<std::string, std::pair<std::vector<long>, std::vector<long>>> want;
  for (const auto& d : expected_.at("definitions"))
    want[d.at("x")] = {d.at("total").get<std::vector<long>>(),
                       d.at("passed").get<std::vector<long>>()};
  // The tree's three entries, by hand from the edges of expected/.
  auto& i = want["int_field"];
  i.first[1] += 2, i.second[1] += 1, i.first[8] += 1, i.second[8] += 1;
  auto& f = want["float_field"];
  f.first[11] += 1, f.second[11] += 1, f.first[0] += 1, f.first[5] += 1, f.second[5] += 1;
  EXPECT_EQ(found, want);
}

TEST_F(RNTupleRuns, SlicesAcrossClustersAndFilesMergeIntoTheWholeRun) {
  const std::vector<std::string> inputs = {rntuple_.string(), tree_.string()};
  const std::string whole = run(inputs, "whole.csv").front();
  // Cuts inside the RNTuple's clusters and at the boundary of the two files.
  run(inputs, "a.csv", {"--first", "0", "--limit", "275"});
  run(inputs, "b.csv", {"--first", "275", "--limit", "325"});
  run(inputs, "c.csv", {"--first", "600"});
  const auto merged = run_program(
      QELMERGE_PATH, {"-O", (dir_.path() / "merged.csv").string(), (dir_.path() / "a.csv").string(),
                      (dir_.path() / "b.csv").string(), (dir_.path() / "c.csv").string()});
  ASSERT_EQ(merged.exit_status, 0) << merged.err;
  EXPECT_EQ(testing_support::read_file(dir_.path() / "merged.csv"), whole);
}

TEST_F(RNTupleRuns, CheckSaysTheEntriesAndAFieldOfNoBasicValueIsRefusedByItsKind) {
  auto result = run_program(QELEFFICIENCY_PATH, {"--check", "-E", definitions_.string(), "-T",
                                                 "ntuple", "-I", rntuple_.string()});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(
      result.out.rfind("qelefficiency: check passed: 600 entries in 1 file, 2 efficiencies", 0), 0u)
      << result.out;
  const auto bad = dir_.write("bad.txt", "Efficiency v intvec_field 10 0 10 int_field\n");
  result = run_program(QELEFFICIENCY_PATH,
                       {"--check", "-E", bad.string(), "-T", "ntuple", "-I", rntuple_.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("branch 'intvec_field' (asked for by " + bad.string() +
                            ":1) is a variable-length collection (std::vector<std::int32_t>); "
                            "only one value per entry can be binned"),
            std::string::npos)
      << result.err;
}

#endif

}  // namespace
