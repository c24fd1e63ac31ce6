#include "BranchCheck.h"

#include <TChain.h>
#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include <memory>

#include "Errors.h"

namespace qel {

namespace {

// Reads entry 0 with one value per branch; ROOT reports a branch that is
// missing or of another type as kEntryBadReader.
TTreeReader::EEntryStatus read_first_entry(TChain& chain, const std::vector<std::string>& doubles,
                                           const std::vector<std::string>& ints) {
  TTreeReader reader(&chain);
  std::vector<std::unique_ptr<TTreeReaderValue<double>>> double_values;
  std::vector<std::unique_ptr<TTreeReaderValue<int>>> int_values;
  for (const auto& name : doubles)
    double_values.push_back(std::make_unique<TTreeReaderValue<double>>(reader, name.c_str()));
  for (const auto& name : ints)
    int_values.push_back(std::make_unique<TTreeReaderValue<int>>(reader, name.c_str()));
  return reader.SetEntry(0);
}

}  // namespace

void check_branches(TChain& one_file, const std::string& path,
                    const std::vector<std::string>& double_branches,
                    const std::vector<std::string>& int_branches) {
  const auto status = read_first_entry(one_file, double_branches, int_branches);
  if (status == TTreeReader::kEntryValid) return;
  const std::string tree = one_file.GetName();
  if (status != TTreeReader::kEntryBadReader)
    throw Error(path + ": cannot read the first entry of tree '" + tree + "' (reader status " +
                std::to_string(static_cast<int>(status)) + ")");
  const auto missing = [&](const std::string& type, const std::string& name) {
    return Error(path + ": tree '" + tree + "' has no " + type + " branch '" + name +
                 "' (missing, or of another type)");
  };
  for (const auto& name : double_branches)
    if (read_first_entry(one_file, {name}, {}) == TTreeReader::kEntryBadReader)
      throw missing("double", name);
  for (const auto& name : int_branches)
    if (read_first_entry(one_file, {}, {name}) == TTreeReader::kEntryBadReader)
      throw missing("int", name);
  throw Error(path + ": tree '" + tree + "' cannot read its branches together");
}

bool has_int_branch(TChain& one_file, const std::string& name) {
  return read_first_entry(one_file, {}, {name}) == TTreeReader::kEntryValid;
}

}  // namespace qel
