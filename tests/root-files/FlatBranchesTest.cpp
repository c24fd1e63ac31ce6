// Every tree of the real ROOT files, read through ROOT's interface: the leaf of
// each flat branch answers its type, every value reads back exactly as listed
// in expected/, and the other branches (arrays, strings, ...) show what they
// are and are refused by a TTreeReaderValue, while the flat branches of the
// same file still read.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ExpectedTree.h"
#include "RealFiles.h"
#include "TBranch.h"
#include "TChain.h"
#include "TLeaf.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"

namespace {

using root_files::ExpectedTree;
using root_files::load_expected;

// Whether `got` is the listed `value` exactly: floats as the double equal to
// the stored float, 64-bit integers beyond 2^53 from their decimal string.
template <typename T>
bool equals_listed(T got, const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value.is_boolean() && got == value.get<bool>();
  } else if constexpr (std::is_floating_point_v<T>) {
    return value.is_number() && static_cast<double>(got) == value.get<double>();
  } else if constexpr (std::is_signed_v<T>) {
    if (value.is_string())
      return static_cast<long long>(got) == std::stoll(value.get<std::string>());
    return value.is_number_integer() && static_cast<long long>(got) == value.get<long long>();
  } else {
    if (value.is_string())
      return static_cast<unsigned long long>(got) == std::stoull(value.get<std::string>());
    return value.is_number_unsigned() &&
           static_cast<unsigned long long>(got) == value.get<unsigned long long>();
  }
}

template <typename T>
std::string shown(T value) {
  std::ostringstream out;
  if constexpr (std::is_same_v<T, bool>)
    out << (value ? "true" : "false");
  else if constexpr (std::is_floating_point_v<T>)
    out.precision(17), out << value;
  else if constexpr (std::is_signed_v<T>)
    out << static_cast<long long>(value);
  else
    out << static_cast<unsigned long long>(value);
  return out.str();
}

// One branch read through a TTreeReaderValue of its own type, compared entry
// by entry with its listed values.
class BranchCheck {
 public:
  virtual ~BranchCheck() = default;
  virtual void check(Long64_t entry) = 0;
  virtual void report() const = 0;
};

template <typename T>
class TypedBranchCheck : public BranchCheck {
 public:
  TypedBranchCheck(TTreeReader& reader, const std::string& name, const nlohmann::json& values)
      : name_(name), values_(values), value_(reader, name_.c_str()) {}

  void check(Long64_t entry) override {
    const T* got = value_.Get();
    const auto& listed = values_.at(static_cast<std::size_t>(entry));
    if (got != nullptr && equals_listed(*got, listed)) return;
    if (mismatches_++ == 0)
      first_ = "entry " + std::to_string(entry) + ": read " + (got ? shown(*got) : "nothing") +
               ", listed " + listed.dump();
  }

  void report() const override {
    EXPECT_EQ(mismatches_, 0) << "branch " << name_ << ", first at " << first_;
  }

 private:
  std::string name_;
  const nlohmann::json& values_;
  TTreeReaderValue<T> value_;
  int mismatches_ = 0;
  std::string first_;
};

std::unique_ptr<BranchCheck> make_check(TTreeReader& reader, const std::string& name,
                                        const std::string& type_name,
                                        const nlohmann::json& values) {
  return root_files::visit_leaf_type(type_name, [&](auto tag) -> std::unique_ptr<BranchCheck> {
    return std::make_unique<TypedBranchCheck<decltype(tag)>>(reader, name, values);
  });
}

// A TTreeReaderValue of a basic type, held without knowing which.
std::shared_ptr<void> make_value(TTreeReader& reader, const char* name,
                                 const std::string& type_name) {
  return root_files::visit_leaf_type(type_name, [&](auto tag) -> std::shared_ptr<void> {
    return std::make_shared<TTreeReaderValue<decltype(tag)>>(reader, name);
  });
}

class RealTree : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_REAL_ROOT_FILES();
    expected_ = load_expected(GetParam());
    chain_ = std::make_unique<TChain>(expected_.tree.c_str());
    ASSERT_EQ(chain_->Add(expected_.file.c_str()), 1) << expected_.file;
  }

  ExpectedTree expected_;
  std::unique_ptr<TChain> chain_;
};

// The leaf of the branch `name`: the leaf of that name, else the branch's one
// leaf, asked of the branch. ROOT's GetLeaf finds a leaf by its own name only,
// and some writers name a branch's one leaf otherwise (branch ArrayUInt32,
// leaf ArrayInt32).
TLeaf* leaf_of(TChain& chain, const std::string& name) {
  if (TLeaf* own = chain.GetLeaf(name.c_str())) return own;
  TBranch* branch = chain.GetBranch(name.c_str());
  if (branch == nullptr || branch->GetNleaves() != 1) return nullptr;
  return static_cast<TLeaf*>(branch->GetListOfLeaves()->At(0));
}

TEST_P(RealTree, CountsTheListedEntries) {
  EXPECT_EQ(chain_->GetEntries(), expected_.entries);
}

TEST_P(RealTree, FlatLeavesAnswerTheirClassAndType) {
  for (const auto& [name, branch] : expected_.branches.items()) {
    SCOPED_TRACE("branch " + name);
    TLeaf* leaf = chain_->GetLeaf(name.c_str());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(std::string(leaf->GetTypeName()), root_files::leaf_type_name(branch));
    EXPECT_EQ(std::string(leaf->ClassName()), branch.at("leaf").get<std::string>());
    EXPECT_EQ(leaf->IsUnsigned(), branch.at("unsigned").get<bool>());
    EXPECT_EQ(leaf->GetLen(), 1);
    EXPECT_EQ(leaf->GetLeafCount(), nullptr);
    TBranch* tbranch = chain_->GetBranch(name.c_str());
    ASSERT_NE(tbranch, nullptr);
    EXPECT_EQ(tbranch->GetNleaves(), 1);
  }
}

// All flat branches at once, through one reader: the trees that also hold
// arrays and strings must still give their flat branches.
TEST_P(RealTree, EveryFlatValueReadsBackThroughItsOwnType) {
  TTreeReader reader(chain_.get());
  std::vector<std::unique_ptr<BranchCheck>> checks;
  for (const auto& [name, branch] : expected_.branches.items())
    checks.push_back(
        make_check(reader, name, root_files::leaf_type_name(branch), branch.at("values")));
  Long64_t entries = 0;
  while (reader.Next()) {
    ASSERT_EQ(reader.GetCurrentEntry(), entries);
    ASSERT_LT(entries, expected_.entries) << "more entries than listed";
    for (auto& check : checks) check->check(entries);
    ++entries;
  }
  EXPECT_EQ(entries, expected_.entries) << "status " << reader.GetEntryStatus();
  for (const auto& check : checks) check->report();
}

// What a kind in other_branches says, e.g. "TLeafI fixed array [3]",
// "TLeafF variable-length array [NJet]", "TLeafC (string)".
struct OtherKind {
  enum { kFixedArray, kVariableArray, kString, kLeafList, kObject, kUnknown } what = kUnknown;
  std::string leaf_class;
  std::string bracket;  // the fixed size or the counter's name
};

OtherKind parse_kind(const std::string& kind) {
  OtherKind parsed;
  std::smatch match;
  if (std::regex_match(kind, match, std::regex(R"((\w+) fixed array \[(\d+)\])"))) {
    parsed.what = OtherKind::kFixedArray;
  } else if (std::regex_match(kind, match,
                              std::regex(R"((\w+) variable-length array \[(\w+)\])"))) {
    parsed.what = OtherKind::kVariableArray;
  } else if (std::regex_match(kind, match, std::regex(R"((\w+) \(string\)())"))) {
    parsed.what = OtherKind::kString;
  } else {
    if (kind.find("leaf list") != std::string::npos) parsed.what = OtherKind::kLeafList;
    if (kind.find("object") != std::string::npos) parsed.what = OtherKind::kObject;
    return parsed;
  }
  parsed.leaf_class = match[1];
  parsed.bracket = match[2];
  return parsed;
}

TEST_P(RealTree, OtherBranchesShowWhatTheyAre) {
  for (const auto& [name, kind_json] : expected_.other_branches.items()) {
    const std::string kind = kind_json.get<std::string>();
    SCOPED_TRACE("branch " + name + ": " + kind);
    TBranch* branch = chain_->GetBranch(name.c_str());
    TLeaf* leaf = leaf_of(*chain_, name);
    ASSERT_NE(branch, nullptr);
    const OtherKind parsed = parse_kind(kind);
    switch (parsed.what) {
      case OtherKind::kFixedArray:
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(std::string(leaf->ClassName()), parsed.leaf_class);
        EXPECT_EQ(leaf->GetLen(), std::stoi(parsed.bracket));
        EXPECT_EQ(leaf->GetLeafCount(), nullptr);
        break;
      case OtherKind::kVariableArray:
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(std::string(leaf->ClassName()), parsed.leaf_class);
        ASSERT_NE(leaf->GetLeafCount(), nullptr);
        EXPECT_EQ(std::string(leaf->GetLeafCount()->GetName()), parsed.bracket);
        break;
      case OtherKind::kString:
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(leaf->InheritsFrom("TLeafC")) << leaf->ClassName();
        break;
      case OtherKind::kLeafList:
        EXPECT_GT(branch->GetNleaves(), 1);
        break;
      case OtherKind::kObject:
        EXPECT_NE(std::string(branch->ClassName()), "TBranch");
        break;
      case OtherKind::kUnknown:
        ADD_FAILURE() << "a kind this test does not know";
        break;
    }
  }
}

// Each other branch alone on a fresh reader, through a value of its element's
// type: the read fails (which status depends on ROOT's version).
TEST_P(RealTree, OtherBranchesAreNotReadAsOneValue) {
  for (const auto& [name, kind] : expected_.other_branches.items()) {
    SCOPED_TRACE("branch " + name + ": " + kind.get<std::string>());
    TChain chain(expected_.tree.c_str());
    ASSERT_EQ(chain.Add(expected_.file.c_str()), 1);
    TLeaf* leaf = leaf_of(chain, name);
    ASSERT_NE(leaf, nullptr);
    std::string type = leaf->GetTypeName();
    try {
      root_files::visit_leaf_type(type, [](auto) { return 0; });
    } catch (const std::invalid_argument&) {
      type = "Double_t";  // an object has no basic element type
    }
    TTreeReader reader(&chain);
    const auto value = make_value(reader, name.c_str(), type);
    EXPECT_FALSE(reader.Next());
    EXPECT_NE(reader.GetEntryStatus(), TTreeReader::kEntryValid);
  }
}

INSTANTIATE_TEST_SUITE_P(Expected, RealTree, ::testing::ValuesIn(root_files::expected_names()),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           std::string name = test.param.substr(0, test.param.size() - 5);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

namespace {

// As ROOT's: GetLeaf matches a leaf's own name (or "branch.leaf"), not the name
// of a branch whose one leaf is named otherwise; the branch still has it.
TEST(LeafNames, GetLeafFindsALeafByItsOwnNameOnly) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  TChain chain("tree");
  ASSERT_EQ(chain.Add((testing_support::real_root_files() / "uproot-small-flat-tree.root").c_str()),
            1);
  ASSERT_NE(chain.GetBranch("ArrayUInt32"), nullptr);
  EXPECT_EQ(chain.GetLeaf("ArrayUInt32"), nullptr);
  TLeaf* leaf = leaf_of(chain, "ArrayUInt32");
  ASSERT_NE(leaf, nullptr);
  EXPECT_STREQ(leaf->GetName(), "ArrayInt32");
  EXPECT_EQ(chain.GetLeaf("ArrayUInt32.ArrayInt32"), leaf);
}

}  // namespace
