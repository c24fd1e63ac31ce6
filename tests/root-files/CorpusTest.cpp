// Every tree of the corpus of real ROOT files, read through ROOT's interface:
// its entries, the 12 counts of each efficiency its expected/ file defines on
// plain branches, and the kind each other branch is refused as, against what
// an independent reader found. Files of RNTuples only are refused by ROOT's
// TChain; the bundled reader reads them (RNTupleCorpusTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BranchKind.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"

namespace {

using nlohmann::json;

std::vector<std::string> corpus_names() {
  // Without the corpus, one name stands for its files, whose test then skips.
  if (!testing_support::have_root_corpus()) return {"absent"};
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::root_corpus() / "expected"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A branch's value in an entry as a double, read through a reader of its type.
std::function<double()> value_of(TTreeReader& reader, const std::string& branch,
                                 const std::string& type_name) {
  return root_files::visit_leaf_type(type_name, [&](auto zero) -> std::function<double()> {
    using T = decltype(zero);
    auto value = std::make_shared<TTreeReaderValue<T>>(reader, branch.c_str());
    return [value] { return static_cast<double>(**value); };
  });
}

// What each kind of refused branch is said to be. A branch of an object or a
// container, or a member of one that is not one basic value, is of kind
// "object" whatever it holds: any refusal but "missing" fits it.
const std::pair<const char*, const char*> kRefusals[] = {
    {"variable-length array", "a variable-length array"},
    {"fixed-size array", "a fixed-size array"},
    {"string", "a string"},
    {"leaf list", "a leaf list"},
    {"packed float", "a packed float"},
    {"object", ""},
};

std::string refusal_of(const std::string& kind) {
  for (const auto& [listed, said] : kRefusals)
    if (kind == listed) return said;
  throw std::invalid_argument("no refusal known for kind '" + kind + "'");
}

void expect_counts(TChain& chain, const json& tree) {
  const json& definitions = tree.at("definitions");
  const std::string passed_name = tree.at("passed_branch").get<std::string>();
  const auto passed_definition =
      std::find_if(definitions.begin(), definitions.end(),
                   [&](const json& d) { return d.at("x").get<std::string>() == passed_name; });
  ASSERT_NE(passed_definition, definitions.end()) << "no type known for " << passed_name;
  TTreeReader reader(&chain);
  const auto passed = value_of(reader, passed_name, passed_definition->at("type"));
  std::vector<std::function<double()>> xs;
  for (const json& d : definitions) xs.push_back(value_of(reader, d.at("x"), d.at("type")));
  std::vector<std::vector<long>> total(xs.size(), std::vector<long>(12, 0));
  std::vector<std::vector<long>> pass = total;
  long long entries = 0;
  while (reader.Next()) {
    const bool is_passed = passed() != 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const json& d = definitions[i];
      const std::size_t slot = root_files::corpus_slot_of(xs[i](), d.at("low"), d.at("high"));
      ++total[i][slot];
      if (is_passed) ++pass[i][slot];
    }
    ++entries;
  }
  EXPECT_EQ(entries, tree.at("entries").get<long long>()) << "status " << reader.GetEntryStatus();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SCOPED_TRACE("x " + definitions[i].at("x").get<std::string>());
    EXPECT_EQ(total[i], definitions[i].at("total").get<std::vector<long>>());
    EXPECT_EQ(pass[i], definitions[i].at("passed").get<std::vector<long>>());
  }
}

void expect_refusals(TChain& chain, const json& tree) {
  // A name that several branches of the tree bear is refused as ambiguous.
  std::map<std::string, int> named;
  for (const json& refused : tree.at("refused_branches")) ++named[refused.at("branch")];
  for (const json& member : tree.at("split_members")) ++named[member.at("branch")];
  for (const json& d : tree.at("definitions")) ++named[d.at("x")];
  for (const json& refused : tree.at("refused_branches")) {
    const std::string name = refused.at("branch");
    SCOPED_TRACE("refused branch " + name);
    const qel::BranchKind kind = qel::branch_kind(qel::leaf_facts(chain, name));
    EXPECT_FALSE(kind.type.has_value());
    EXPECT_NE(kind.what, "missing");
    const std::string said = named[name] > 1 ? "ambiguous" : refusal_of(refused.at("kind"));
    EXPECT_EQ(kind.what.rfind(said, 0), 0u) << kind.what;
  }
}

void expect_tree(const std::filesystem::path& file, const json& tree) {
  const std::string path = tree.at("path");
  SCOPED_TRACE("tree " + path);
  std::set<std::string> split_members;
  for (const json& member : tree.at("split_members")) split_members.insert(member.at("branch"));
  try {
    TChain chain(path.c_str());
    ASSERT_EQ(chain.Add(file.c_str(), 0), 1);
    EXPECT_EQ(chain.GetEntries(), tree.at("entries").get<long long>());
    if (!tree.at("passed_branch").is_null() &&
        split_members.count(tree.at("passed_branch").get<std::string>()) == 0)
      expect_counts(chain, tree);
    if (tree.at("entries").get<long long>() > 0) expect_refusals(chain, tree);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ReadsEachTreeAsAnIndependentReaderDid) {
  SKIP_WITHOUT_ROOT_CORPUS();
  const auto dir = testing_support::root_corpus();
  std::ifstream in(dir / "expected" / (GetParam() + ".json"));
  ASSERT_TRUE(in) << GetParam();
  const json expected = json::parse(in);
  const auto file = dir / expected.at("file").get<std::string>();
  for (const json& tree : expected.at("trees")) expect_tree(file, tree);
  if (!expected.at("trees").empty()) return;
  for (const json& name : expected.at("rntuples")) {
    SCOPED_TRACE("RNTuple " + name.get<std::string>());
    TChain chain(name.get<std::string>().c_str());
#ifdef READS_WITH_INSTALLED_ROOT
    EXPECT_EQ(chain.Add(file.c_str(), 0), 0);
#else
    EXPECT_EQ(chain.Add(file.c_str(), 0), 1);
#endif
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           return root_files::test_name_of(test.param);
                         });

}  // namespace
