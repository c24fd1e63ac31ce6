// A ROOT file read as a chain reads it: header, keys, the streamer-info and tree
// records, then every entry of every single-value branch of the trees the seed
// files hold. The input is written to one file in a memory-backed folder made
// once per process.
#include <TChain.h>
#include <TTreeReader.h>
#include <TTreeReaderValue.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "qel_root_subset/LeafTypes.h"

namespace {

// One value of the branch's own type, so that the read decodes its baskets.
std::shared_ptr<void> value_for(TTreeReader& reader, const char* branch, char letter) {
  switch (letter) {
    case 'B':
      return std::make_shared<TTreeReaderValue<Char_t>>(reader, branch);
    case 'b':
      return std::make_shared<TTreeReaderValue<UChar_t>>(reader, branch);
    case 'S':
      return std::make_shared<TTreeReaderValue<Short_t>>(reader, branch);
    case 's':
      return std::make_shared<TTreeReaderValue<UShort_t>>(reader, branch);
    case 'I':
      return std::make_shared<TTreeReaderValue<Int_t>>(reader, branch);
    case 'i':
      return std::make_shared<TTreeReaderValue<UInt_t>>(reader, branch);
    case 'L':
      return std::make_shared<TTreeReaderValue<Long64_t>>(reader, branch);
    case 'l':
      return std::make_shared<TTreeReaderValue<ULong64_t>>(reader, branch);
    case 'F':
      return std::make_shared<TTreeReaderValue<Float_t>>(reader, branch);
    case 'D':
      return std::make_shared<TTreeReaderValue<Double_t>>(reader, branch);
    case 'O':
      return std::make_shared<TTreeReaderValue<Bool_t>>(reader, branch);
    default:
      return nullptr;
  }
}

void read_tree(const std::string& path, const char* name) {
  TChain chain(name);
  if (chain.Add(path.c_str(), 0) == 0 || chain.GetEntries() == 0) return;
  TTreeReader reader(&chain);
  std::vector<std::shared_ptr<void>> values;
  TObjArray* branches = chain.GetListOfBranches();
  for (Int_t i = 0; i < branches->GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches->At(i));
    if (branch->GetNleaves() != 1) continue;
    const auto* leaf = static_cast<const TLeaf*>(branch->GetListOfLeaves()->At(0));
    if (!qel_root_subset::is_single_value_leaf(*leaf)) continue;
    const char letter =
        qel_root_subset::type_letter_of_leaf_class(leaf->ClassName(), leaf->IsUnsigned());
    if (auto value = value_for(reader, branch->GetName(), letter)) values.push_back(value);
  }
  while (reader.Next()) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two workers exercise the read-ahead without taking the machine.
  static const bool threads_set = setenv("QEL_THREADS", "2", 1) == 0;
  (void)threads_set;
  static const fuzz_support::ScratchFile file("tree.root");
  const std::string& path = file.write(data, size);
  for (const char* name : {"sample", "events", "tree", "HitStrips", "Details"}) {
    try {
      read_tree(path, name);
    } catch (const std::runtime_error&) {
      // A damaged file is reported by an exception naming it; that is the point.
    }
  }
  return 0;
}
