#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Rtypes.h"

namespace root_files {

// The folder of the real ROOT files and their expected/ values.
std::filesystem::path data_dir();

// What expected/<file>.<tree>.json says about one tree of one file.
struct ExpectedTree {
  std::string json_name;       // e.g. "uproot-HZZ-zlib.events.json"
  std::filesystem::path file;  // the ROOT file, in data_dir()
  std::string tree;            // the tree's name in it
  Long64_t entries = 0;
  nlohmann::json branches;        // name -> {"leaf", "unsigned", "values"}
  nlohmann::json other_branches;  // name -> kind, e.g. "TLeafI fixed array [3]"
};

// The slot of `v` among the 12 counts the corpus's expected/ files list: 0 the
// underflow, 1 to 10 the bins, 11 the overflow (and NaN), with the edges
// low + (high - low) * i / 10 and high itself.
std::size_t corpus_slot_of(double v, double low, double high);

// A file's name as a test's name: every character but letters and digits '_'.
std::string test_name_of(const std::string& file_name);

// The names of every expected/*.json, sorted.
std::vector<std::string> expected_names();
ExpectedTree load_expected(const std::string& json_name);

// The C++ type name ROOT's TLeaf::GetTypeName() gives a leaf of `leaf_class`
// (TLeafB ... TLeafO) with that signedness; throws for another class.
std::string leaf_type_name(const std::string& leaf_class, bool is_unsigned);
// The same for one entry of a flat branch of `branches`.
std::string leaf_type_name(const nlohmann::json& branch);

// Calls visit(T{}) with T the type named `type_name` (Char_t ... Bool_t).
template <typename Visit>
auto visit_leaf_type(const std::string& type_name, Visit&& visit) {
  if (type_name == "Char_t") return visit(Char_t{});
  if (type_name == "UChar_t") return visit(UChar_t{});
  if (type_name == "Short_t") return visit(Short_t{});
  if (type_name == "UShort_t") return visit(UShort_t{});
  if (type_name == "Int_t") return visit(Int_t{});
  if (type_name == "UInt_t") return visit(UInt_t{});
  if (type_name == "Long64_t") return visit(Long64_t{});
  if (type_name == "ULong64_t") return visit(ULong64_t{});
  if (type_name == "Float_t") return visit(Float_t{});
  if (type_name == "Double_t") return visit(Double_t{});
  if (type_name == "Bool_t") return visit(Bool_t{});
  throw std::invalid_argument("no basic type '" + type_name + "'");
}

// A listed value as a number: integers (a string beyond 2^53) as the nearest
// double, floats as they are, bools as 0 or 1.
double as_double(const nlohmann::json& value);
// Whether a listed integer or bool value is not zero.
bool is_nonzero(const nlohmann::json& value);

// One entry of a listed tree: branch -> its value (as_double).
using ListedEntry = std::map<std::string, double>;
// The entries of `tree` as its flat branches list them; an entry past the end
// of a branch's list has no value of that branch.
std::vector<ListedEntry> listed_entries(const ExpectedTree& tree);

// The slot of `x` among `bins` equal bins over [low, high): 0 below low,
// bins + 1 from high on and for NaN, as the results files order their rows.
std::size_t bin_slot(double x, int bins, double low, double high);

}  // namespace root_files
