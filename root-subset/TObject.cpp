/*
 * Answers InheritsFrom by class names instead of C++ types: the walk starts at ClassName() and
 * base_of gives each next base, until a name matches or the line ends.
 */
#include "TObject.h"

#include <cstring>
#include <string_view>

namespace {

// The base class of each class the subset hands out, as in ROOT; "" ends a line.
std::string_view base_of(std::string_view name) {
  if (name == "TObject") return "";
  if (name == "TNamed" || name == "TSeqCollection") return "TObject";
  if (name == "TObjArray" || name == "TList") return "TSeqCollection";
  if (name == "TFile") return "TDirectoryFile";
  if (name == "TDirectoryFile") return "TDirectory";
  if (name == "TChain") return "TTree";
  if (name == "TTree" || name == "TBranch" || name == "TLeaf") return "TNamed";
  // "TLeaf" itself must be matched above, or it would be its own base and the walk would not end.
  if (name.substr(0, 5) == "TLeaf") return "TLeaf";
  if (name.substr(0, 7) == "TBranch") return "TBranch";
  return "TNamed";
}

}  // namespace

Bool_t TObject::InheritsFrom(const char* classname) const {
  if (classname == nullptr) return kFALSE;
  for (std::string_view name = ClassName(); !name.empty(); name = base_of(name)) {
    if (name == classname) return kTRUE;
  }
  return kFALSE;
}
