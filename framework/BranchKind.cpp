#include "BranchKind.h"

#include <TBranch.h>
#include <TLeaf.h>
#include <TTree.h>

#include <algorithm>
#include <cstring>

namespace qel {

namespace {

bool is_element(TBranch& branch) {
  return std::strcmp(branch.ClassName(), "TBranchElement") == 0;
}

// A split member's name after its object's: "fEnergy" of "event.fEnergy".
std::string short_name(TBranch& branch) {
  const std::string name = branch.GetName();
  const auto dot = name.rfind('.');
  if (!is_element(branch) || branch.GetListOfBranches()->GetEntries() > 0 ||
      dot == std::string::npos)
    return "";
  return name.substr(dot + 1);
}

// The branches named `name`, and the split members whose short name it is,
// each with the top-level branch that holds it.
struct Matches {
  std::vector<std::pair<TBranch*, std::string>> full;
  std::vector<std::pair<TBranch*, std::string>> short_named;
};

void find_all(TObjArray* branches, const std::string& name, const std::string& top,
              Matches& matches) {
  for (Int_t i = 0; i < branches->GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches->At(i));
    const std::string holder = top.empty() ? branch->GetName() : top;
    if (name == branch->GetName()) matches.full.emplace_back(branch, holder);
    if (short_name(*branch) == name) matches.short_named.emplace_back(branch, holder);
    find_all(branch->GetListOfBranches(), name, holder, matches);
  }
}

// Names each candidate so that two of one name are told apart by the
// top-level branch that holds them.
std::vector<std::string> describe(const std::vector<std::pair<TBranch*, std::string>>& found) {
  std::vector<std::string> names;
  for (const auto& [branch, top] : found) {
    std::string name = branch->GetName();
    const auto same = std::count_if(found.begin(), found.end(), [&](const auto& other) {
      return name == other.first->GetName();
    });
    if (same > 1 && top != name) name += " (in " + top + ")";
    names.push_back(std::move(name));
  }
  return names;
}

bool is_container(const std::string& type) {
  for (const char* prefix :
       {"vector<", "list<", "deque<", "map<", "multimap<", "set<", "multiset<", "unordered_map<",
        "unordered_set<", "array<", "bitset<", "std::", "string"}) {
    if (type.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// What a TBranchElement holds, told from its leaf.
BranchKind element_kind(const LeafFacts& facts) {
  const bool container = is_container(facts.type_name);
  if (facts.sub_branches > 0) return {std::nullopt, container ? "an STL container" : "an object"};
  if (!facts.has_leaf) return {std::nullopt, "a branch without leaves"};
  if (facts.has_leaf_count)
    return {std::nullopt, facts.counted_by_collection ? "a member of a split collection's elements"
                                                      : "a variable-length array"};
  if (facts.len != 1 || facts.leaf_title.find('[') != std::string::npos)
    return {std::nullopt, "a fixed-size array"};
  if (facts.type_name == "Double32_t" || facts.type_name == "Float16_t")
    return {std::nullopt, "a packed float (" + facts.type_name + ")"};
  if (facts.type_name == "TString") return {std::nullopt, "a string"};
  if (const auto type = numeric_type_named(facts.type_name)) return {type, ""};
  if (container) return {std::nullopt, "an STL container"};
  return {std::nullopt, "an object"};
}

}  // namespace

LeafFacts leaf_facts(TTree& tree, const std::string& name) {
  LeafFacts facts;
  Matches matches;
  find_all(tree.GetListOfBranches(), name, "", matches);
  if (matches.full.size() > 1 || (matches.full.empty() && matches.short_named.size() > 1)) {
    facts.found = true;
    facts.candidates = describe(matches.full.size() > 1 ? matches.full : matches.short_named);
    return facts;
  }
  TLeaf* leaf = tree.GetLeaf(name.c_str());
  // A leaf list has no leaf of the branch's own name; the branch still exists.
  TBranch* branch = leaf != nullptr ? leaf->GetBranch() : tree.GetBranch(name.c_str());
  // A split member asked for by its short name.
  if (leaf == nullptr && branch == nullptr && matches.short_named.size() == 1)
    branch = matches.short_named.front().first;
  if (leaf == nullptr && branch == nullptr) return facts;
  facts.found = true;
  if (branch != nullptr) {
    facts.branch_class = branch->ClassName();
    facts.leaves = branch->GetNleaves();
    facts.sub_branches = branch->GetListOfBranches()->GetEntries();
    // A split member's leaf, or the one leaf of a branch made from a leaf list
    // of one item ("E/D" under "Energy"), may not answer to the name asked for:
    // ROOT's GetLeaf finds leaves by their own names only.
    if (leaf == nullptr && facts.leaves == 1)
      leaf = static_cast<TLeaf*>(branch->GetListOfLeaves()->At(0));
  }
  if (leaf != nullptr) {
    facts.has_leaf = true;
    facts.leaf_class = leaf->ClassName();
    facts.leaf_title = leaf->GetTitle();
    facts.is_string = leaf->InheritsFrom("TLeafC");
    TLeaf* counter = leaf->GetLeafCount();
    facts.has_leaf_count = counter != nullptr;
    facts.counted_by_collection = counter != nullptr && counter->GetBranch() != nullptr &&
                                  counter->GetBranch()->GetListOfBranches()->GetEntries() > 0;
    facts.len = leaf->GetLen();
    facts.type_name = leaf->GetTypeName();
  }
  return facts;
}

BranchKind branch_kind(const LeafFacts& facts) {
  // Most telling first: a branch of objects also has leaves, with type names
  // of their own, and a string leaf answers Char_t like a one-byte number.
  if (!facts.found) return {std::nullopt, "missing"};
  if (!facts.candidates.empty()) {
    std::string what = "ambiguous: it names " + std::to_string(facts.candidates.size()) +
                       " branches of the tree (";
    for (std::size_t i = 0; i < facts.candidates.size(); ++i)
      what += (i > 0 ? ", '" : "'") + facts.candidates[i] + "'";
    return {std::nullopt, what + ")", true};
  }
  if (facts.branch_class == "TBranchElement") return element_kind(facts);
  // A field of an RNTuple that holds no basic value per entry, as the bundled
  // reader presents one: its leaf's title says what it holds.
  if (facts.branch_class == "ROOT::RFieldBase")
    return {std::nullopt, facts.leaf_title + " (" + facts.type_name + ")"};
  if (facts.branch_class != "TBranch") return {std::nullopt, "an object branch"};
  if (facts.sub_branches > 0) return {std::nullopt, "a branch with sub-branches"};
  if (facts.leaves > 1) return {std::nullopt, "a leaf list"};
  if (!facts.has_leaf) return {std::nullopt, "a branch without leaves"};
  if (facts.is_string) return {std::nullopt, "a string"};
  if (facts.has_leaf_count) return {std::nullopt, "a variable-length array"};
  if (facts.len != 1) return {std::nullopt, "a fixed-size array"};
  if (facts.type_name == "Double32_t" || facts.type_name == "Float16_t")
    return {std::nullopt, "a packed float (" + facts.type_name + ")"};
  // A Long_t leaf (TLeafG) of a leaf list is not read; only split members are.
  const auto type = numeric_type_named(facts.type_name);
  if (type && *type != NumericType::kLong && *type != NumericType::kULong) return {type, ""};
  return {std::nullopt, "of type '" + facts.type_name + "', not a number"};
}

}  // namespace qel
