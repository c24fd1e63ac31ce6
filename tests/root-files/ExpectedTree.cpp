/*
 * Loads the JSON lists of what the trees of real ROOT files hold and turns them into the numbers,
 * flags and bin slots that tests compare results with. load_expected keeps the branches as JSON,
 * and as_double and is_nonzero convert single values when a test needs them. listed_entries turns
 * the lists per branch into one map per entry, ready for computing expressions. Nothing is cached,
 * so each load reads its file again.
 */
#include "ExpectedTree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>

#include "RealFiles.h"

namespace root_files {

std::filesystem::path data_dir() {
  return testing_support::real_root_files();
}

std::vector<std::string> expected_names() {
  // Without the folder, one name stands for the files, whose tests then skip.
  if (!testing_support::have_real_root_files()) return {"absent.json"};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir() / "expected"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  // A directory is iterated in no specified order; sorting keeps the list the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

// Throws when the file cannot be opened, is not valid JSON or lacks a key, so a broken list never
// passes for an empty tree. The length of the value lists is not compared with entries.
ExpectedTree load_expected(const std::string& json_name) {
  const auto path = data_dir() / "expected" / json_name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const nlohmann::json json = nlohmann::json::parse(in);
  ExpectedTree tree;
  tree.json_name = json_name;
  tree.file = data_dir() / json.at("file").get<std::string>();
  tree.tree = json.at("tree").get<std::string>();
  tree.entries = json.at("entries").get<Long64_t>();
  tree.branches = json.at("branches");
  tree.other_branches = json.at("other_branches");
  return tree;
}

std::string leaf_type_name(const std::string& leaf_class, bool is_unsigned) {
  static const std::map<std::string, std::pair<const char*, const char*>> kTypes = {
      {"TLeafB", {"Char_t", "UChar_t"}}, {"TLeafS", {"Short_t", "UShort_t"}},
      {"TLeafI", {"Int_t", "UInt_t"}},   {"TLeafL", {"Long64_t", "ULong64_t"}},
      {"TLeafF", {"Float_t", nullptr}},  {"TLeafD", {"Double_t", nullptr}},
      {"TLeafO", {"Bool_t", nullptr}},
  };
  const auto found = kTypes.find(leaf_class);
  if (found == kTypes.end())
    throw std::invalid_argument("no basic leaf class '" + leaf_class + "'");
  // A null name marks a class without an unsigned form: TLeafI with is_unsigned gives UInt_t,
  // TLeafF throws.
  const char* name = is_unsigned ? found->second.second : found->second.first;
  if (name == nullptr) throw std::invalid_argument(leaf_class + " has no unsigned form");
  return name;
}

std::string leaf_type_name(const nlohmann::json& branch) {
  return leaf_type_name(branch.at("leaf").get<std::string>(), branch.at("unsigned").get<bool>());
}

double as_double(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_string()) return std::stod(value.get<std::string>());
  return value.get<double>();
}

// Works on the integers themselves, without a detour through double. A string counts as zero only
// when it is exactly "0".
bool is_nonzero(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return value.get<std::string>() != "0";
  if (value.is_number_float()) throw std::invalid_argument("a floating-point value is no flag");
  if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
  return value.get<long long>() != 0;
}

std::vector<ListedEntry> listed_entries(const ExpectedTree& tree) {
  std::vector<ListedEntry> entries(static_cast<std::size_t>(tree.entries));
  for (const auto& [branch, facts] : tree.branches.items()) {
    const auto& values = facts.at("values");
    // Stops at the shorter of the two lengths, so values beyond the tree's entry count are
    // ignored.
    for (std::size_t i = 0; i < entries.size() && i < values.size(); ++i)
      entries[i][branch] = as_double(values[i]);
  }
  return entries;
}

// NaN fails both comparisons and so gets the overflow slot. For 16 bins over [0, 128), x = 50
// gives 6.25, floor 6, slot 7.
std::size_t bin_slot(double x, int bins, double low, double high) {
  if (x < low) return 0;
  if (!(x < high)) return static_cast<std::size_t>(bins) + 1;
  return 1 + static_cast<std::size_t>(std::floor((x - low) / (high - low) * bins));
}

// Compares v with each edge instead of dividing, so a value on an edge falls in the bin that
// starts there; the last edge not above v wins. Over [0, 5), v = 1.2 passes 0, 0.5 and 1, which
// gives slot 3. NaN is tested first, as it would otherwise end in slot 0.
std::size_t corpus_slot_of(double v, double low, double high) {
  if (std::isnan(v) || v >= high) return 11;
  std::size_t slot = 0;
  for (int i = 0; i < 10; ++i)
    if (v >= low + (high - low) * i / 10) slot = static_cast<std::size_t>(i) + 1;
  return slot;
}

std::string test_name_of(const std::string& file_name) {
  std::string name = file_name;
  // The cast matters because isalnum is undefined for negative char values. Names that differ only
  // in punctuation become equal: "a-b" and "a.b" both give "a_b".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace root_files
