// qelefficiency on the members of split objects in the corpus of real ROOT
// files: for every tree whose expected values list split-member definitions,
// each such definition, run as an efficiency, gives the counts listed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CsvText.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The corpus lies beside the folder of real files. This only builds the path; callers check that
// it exists.
fs::path corpus_dir() {
  return testing_support::real_root_files().parent_path() / "root-corpus";
}

// One tree of the corpus with split-member definitions and a passed branch.
struct SplitTree {
  // Kept for reference to the source of the definitions; the run itself uses the fields below.
  std::string json;  // expected/<name>.json
  std::string file;
  std::string tree;
  std::string passed;
  nlohmann::json definitions;
};

// Lets googletest print a parameter as file:tree. It has to be in the namespace of SplitTree to be
// found.
std::ostream& operator<<(std::ostream& out, const SplitTree& t) {
  return out << t.file << ":" << t.tree;
}

// Called while the suite is instantiated and again by IsPresent. A missing folder gives an empty
// list, not an exception, because no test is running yet that could skip.
std::vector<SplitTree> split_trees() {
  std::vector<SplitTree> trees;
  const fs::path expected = corpus_dir() / "expected";
  if (!fs::is_directory(expected)) return trees;
  std::vector<fs::path> names;
  // Each entry of the folder is parsed below, and one that is not valid JSON makes the parse
  // throw.
  for (const auto& entry : fs::directory_iterator(expected)) names.push_back(entry.path());
  // The position in the list ends up in the test names, so it must not depend on the order of the
  // directory.
  std::sort(names.begin(), names.end());
  for (const auto& path : names) {
    std::ifstream in(path);
    const nlohmann::json doc = nlohmann::json::parse(in);
    for (const auto& t : doc.at("trees")) {
      // A tree without the key split_definitions is treated like one with an empty list. A tree
      // without a passed branch is left out because each definition line needs one.
      if (t.at("passed_branch").is_null() ||
          t.value("split_definitions", nlohmann::json::array()).empty())
        continue;
      // The values are given by position and must follow the order of SplitTree's fields.
      trees.push_back({path.filename().string(), doc.at("file").get<std::string>(),
                       t.at("path").get<std::string>(), t.at("passed_branch").get<std::string>(),
                       t.at("split_definitions")});
    }
  }
  return trees;
}

class SplitMembers : public ::testing::TestWithParam<SplitTree> {};

// Writes one definitions file for the whole tree, runs the program once, then matches the rows of
// its CSV to the definitions by efficiency name.
TEST_P(SplitMembers, GiveTheListedCounts) {
  const SplitTree& t = GetParam();
  testing_support::TempDir dir;
  std::string lines;
  for (std::size_t i = 0; i < t.definitions.size(); ++i) {
    const auto& d = t.definitions[i];
    // Efficiencies are named e0, e1, ... by position, so two definitions on the same member stay
    // apart and the results can be looked up again below. The edges are copied as listed text,
    // which avoids any rounding from printing a double.
    lines += "Efficiency e" + std::to_string(i) + " " + d.at("x").get<std::string>() + " " +
             std::to_string(d.at("bins").get<int>()) + " " + d.at("low_text").get<std::string>() +
             " " + d.at("high_text").get<std::string>() + " " + t.passed + "\n";
  }
  dir.write("eff.txt", lines);
  testing_support::RunOptions options;
  // eff.txt and out.csv are relative names and resolve in the temporary folder; the input file is
  // passed with its corpus path.
  options.workdir = dir.path().string();
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PATH,
      {"-E", "eff.txt", "-I", (corpus_dir() / t.file).string(), "-T", t.tree, "-O", "out.csv"},
      options);
  // Files whose streamer-info record this reader cannot yet take are refused
  // whole, before any branch is looked at.
  if (result.exit_status == 1 && result.err.find(": the streamer-info record") != std::string::npos)
    GTEST_SKIP() << "the file's streamer-info record is not read yet: " << result.err;
  // Any other nonzero exit is a failure, and the output file is not read in that case.
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto rows = testing_support::csv_rows(testing_support::read_file(dir.path() / "out.csv"));
  // Total and passed counts as text, per efficiency, in the order of the CSV's rows. Row 0 is the
  // header, and just the rows with "all" in the second column are taken; the size test guards
  // columns 4 and 5.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> got;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (rows[r].size() > 5 && rows[r][1] == "all")
      got[rows[r][0]].emplace_back(rows[r][4], rows[r][5]);
  for (std::size_t i = 0; i < t.definitions.size(); ++i) {
    const auto& d = t.definitions[i];
    SCOPED_TRACE(d.at("x").get<std::string>());
    // An efficiency missing from the output gives an empty list here, so the size check fails with
    // a clear message. That check also keeps the slot index within the listed totals.
    const auto& counts = got["e" + std::to_string(i)];
    ASSERT_EQ(counts.size(), d.at("total").size());
    for (std::size_t slot = 0; slot < counts.size(); ++slot) {
      // Compared as text, so the program must print plain integers: "12.0" would not match 12.
      EXPECT_EQ(counts[slot].first, std::to_string(d.at("total")[slot].get<long long>()))
          << "slot " << slot;
      EXPECT_EQ(counts[slot].second, std::to_string(d.at("passed")[slot].get<long long>()))
          << "slot " << slot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SplitMembers, ::testing::ValuesIn(split_trees()),
                         [](const ::testing::TestParamInfo<SplitTree>& param) {
                           // Test names may hold just letters, digits and underscores. Replacing
                           // the rest can make two names equal, as a.b and a_b both become a_b, so
                           // the index is added to keep them distinct.
                           std::string name = param.param.file + "_" + param.param.tree;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + "_" + std::to_string(param.index);
                         });

// Without the corpus there is nothing to instantiate: say so rather than pass.
TEST(SplitMembersCorpus, IsPresent) {
  // A missing corpus is skipped, but a corpus that yields no split trees is a failure; otherwise
  // SplitMembers could run nothing without anyone noticing.
  if (!fs::is_directory(corpus_dir() / "expected"))
    GTEST_SKIP() << "corpus of real ROOT files not found: no folder " << corpus_dir().string();
  EXPECT_FALSE(split_trees().empty());
}

}  // namespace

namespace {

// Names of split members as users write them, on one corpus tree whose members
// 'evtinfo.event' (Int_t) and 'evtinfo.pbterr' (Float_t) have one entry.
struct NameCase {
  // Becomes the test's name once other characters are replaced, so it must stay distinct between
  // cases after that: "short name" turns into short_name.
  const char* what;
  const char* x;
  int exit_status;
  // Matched as a substring, so a case may give just the telling part of a longer message.
  const char* message;  // in standard error; "" for none
};

// Prints a case by its description in googletest's output, not as raw bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << c.what;
}

class SplitMemberNames : public ::testing::TestWithParam<NameCase> {};

// Runs one definition whose x is the name under test; the other parts of the line are the same for
// all cases, so a different outcome comes from the name.
TEST_P(SplitMemberNames, AreFoundOnlyWhenTheyNameOneBranch) {
  const NameCase& c = GetParam();
  const fs::path file = corpus_dir() / "uproot-issue-1221.root";
  if (!fs::exists(file)) GTEST_SKIP() << "corpus file not found: " << file.string();
  testing_support::TempDir dir;
  // The definition is the file's first line, hence "eff.txt:1" in the expected messages. Ten bins
  // from -0.5 to 9.5 are each 1 wide, which puts a whole number in the middle of its bin: 3 falls
  // between 2.5 and 3.5.
  dir.write("eff.txt", std::string("Efficiency e ") + c.x + " 10 -0.5 9.5 tcnt.ndem\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PATH,
      {"-E", "eff.txt", "-I", file.string(), "-T", "TrkAna/trkana", "-O", "out.csv"}, options);
  EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
  // A case without a message demands empty standard error, so even a warning on a successful run
  // fails it.
  if (*c.message == '\0')
    EXPECT_EQ(result.err, "");
  else
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
}

// The expected messages follow what uproot lists of these branches: 8 members
// named 'result', 2 whose own name is 'nprotons', 'dem' a vector of objects.
INSTANTIATE_TEST_SUITE_P(
    Corpus, SplitMemberNames,
    ::testing::Values(
        NameCase{"full name", "evtinfo.event", 0, ""}, NameCase{"short name", "event", 0, ""},
        NameCase{"short name of a float", "pbterr", 0, ""},
        NameCase{"short name of two members", "nprotons", 1,
                 "branch 'nprotons' (asked for by eff.txt:1) is ambiguous: it names 2 branches "
                 "of the tree ('evtinfo.nprotons', 'evtinfomc.nprotons')\n"},
        NameCase{"full name of eight members", "result", 1,
                 "is ambiguous: it names 8 branches of the tree ('result (in demtrkqual)', "},
        NameCase{"STL container", "dem", 1,
                 "branch 'dem' (asked for by eff.txt:1) is an STL "
                 "container; only one value per entry can be binned"},
        NameCase{"whole object", "evtinfo.", 1, "is an object; only one value"},
        NameCase{"member of a collection", "dem.status", 1,
                 "is a member of a split collection's elements; only one value"}),
    [](const ::testing::TestParamInfo<NameCase>& param) {
      std::string name = param.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
