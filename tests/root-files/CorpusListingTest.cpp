// qelefficiency --list over the corpus of real ROOT files, in place, against
// what an independent reader found in each (expected/<name>.json): every tree
// by its path with its entries, every branch it found no single basic value
// in said to be not readable, every RNTuple listed with its fields the same
// way by the bundled reader and said to be no tree by ROOT's. A file the
// listing cannot read must be one whose trees a run cannot count either.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "RealFiles.h"
#include "RunProgram.h"

namespace {

using testing_support::ProgramResult;
using testing_support::run_program;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the tree whose line is `tree_line`, up to the next tree or object.
std::vector<std::string> section(const std::vector<std::string>& lines,
                                 const std::string& tree_line) {
  std::vector<std::string> found;
  bool inside = false;
  for (const auto& line : lines) {
    if (line == tree_line) {
      inside = true;
      continue;
    }
    if (inside && line.rfind("    ", 0) != 0) break;
    if (inside) found.push_back(line);
  }
  return found;
}

bool says_not_readable(const std::vector<std::string>& branch_lines, const std::string& branch) {
  for (const auto& line : branch_lines) {
    const std::string name = line.substr(line.find_first_not_of(' '));
    if (name.rfind(branch + "  ", 0) == 0 && line.find(": not readable") != std::string::npos)
      return true;
  }
  return false;
}

TEST(CorpusListing, EveryTreeEntryCountAndRefusedBranchIsListed) {
  SKIP_WITHOUT_ROOT_CORPUS();
  const std::filesystem::path corpus = testing_support::root_corpus();
  int listed = 0;
  int unreadable = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "expected")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const nlohmann::json expected = nlohmann::json::parse(in);
    const std::string file = (corpus / expected.at("file").get<std::string>()).string();
    if (!std::filesystem::exists(file)) continue;
    const ProgramResult result = run_program(QELEFFICIENCY_PATH, {"--list", "-I", file});
    if (result.exit_status != 0) {
      // Refused as a whole: named, and none of its trees can be counted by a run.
      ++unreadable;
      EXPECT_EQ(result.exit_status, 1) << file;
      EXPECT_EQ(result.err.rfind("qelefficiency: " + file + ": ", 0), 0u) << result.err;
      EXPECT_EQ(result.out, "") << file;
      bool any_counted = false;
      for (const auto& tree : expected.at("trees"))
        any_counted |= run_program(QELEFFICIENCY_PATH, {"--count", "-I", file, "-T",
                                                        tree.at("path").get<std::string>()})
                           .exit_status == 0;
      EXPECT_FALSE(any_counted) << file << ": a run counts a tree of it, --list says\n"
                                << result.err;
      continue;
    }
    ++listed;
    const auto lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty()) << file;
    EXPECT_EQ(lines.front(), file);
    for (const auto& tree : expected.at("trees")) {
      const long long entries = tree.at("entries").get<long long>();
      const std::string tree_line = "  tree " + tree.at("path").get<std::string>() + "  (" +
                                    std::to_string(entries) +
                                    (entries == 1 ? " entry)" : " entries)");
      const auto branches = section(lines, tree_line);
      EXPECT_NE(std::find(lines.begin(), lines.end(), tree_line), lines.end())
          << file << ": no line '" << tree_line << "'\n"
          << result.out;
      for (const auto& refused : tree.at("refused_branches")) {
        const std::string branch = refused.at("branch").get<std::string>();
        EXPECT_TRUE(says_not_readable(branches, branch))
            << file << ": tree " << tree.at("path") << ": branch '" << branch << "' ("
            << refused.at("kind") << ") is not said to be not readable\n"
            << result.out;
      }
    }
#ifndef READS_WITH_INSTALLED_ROOT
    // The bundled reader lists an RNTuple as a tree of its top-level fields.
    for (const auto& rntuple : expected.value("rntuple_fields", nlohmann::json::array())) {
      const long long entries = rntuple.at("entries").get<long long>();
      const std::string line = "  RNTuple " + rntuple.at("name").get<std::string>() + "  (" +
                               std::to_string(entries) + (entries == 1 ? " entry)" : " entries)");
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << file << ": no line '" << line << "'\n"
          << result.out;
      for (const auto& refused : rntuple.at("refused_fields"))
        EXPECT_TRUE(says_not_readable(section(lines, line), refused.at("field")))
            << file << ": field " << refused.at("field") << " is not said to be not readable\n"
            << result.out;
    }
    continue;
#endif
    for (const auto& rntuple : expected.at("rntuples")) {
      const std::string suffix = " " + rntuple.get<std::string>() + ": not a tree, not readable";
      bool found = false;
      for (const auto& line : lines)
        found |= line.size() > suffix.size() &&
                 line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
      EXPECT_TRUE(found) << file << ": RNTuple " << rntuple << " not listed\n" << result.out;
    }
  }
  EXPECT_GT(listed, 0);
  std::cout << listed << " corpus files listed, " << unreadable << " refused as unreadable\n";
}

}  // namespace
