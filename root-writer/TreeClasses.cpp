/*
 * Describes the classes that a file with one flat tree needs in its streamer-info record. Private
 * functions each build the table of one class, and classes_of_flat_tree() joins them with the
 * shared core, attribute and collection tables. The leaf types passed in decide which leaf classes
 * appear; the rest of the list is the same for every tree. Nothing is written here and no state is
 * kept: the result is plain data.
 */
#include "TreeClasses.h"

#include <algorithm>
#include <string>

#include "DrawAttributes.h"
#include "ObjectWriter.h"

namespace root_writer {

namespace {

using namespace type_code;
using namespace element;

// As ROOT 6 describes these classes, member type names are spelled as C++
// types once typedefs are resolved (Int_t is "int"), except Long64_t.
ElementSpec long64(const char* name) {
  return basic(name, kLong64, "Long64_t", 8);
}
ElementSpec int32(const char* name) {
  return basic(name, kInt, "int", 4);
}

// Members stand in streaming order after the four bases that drawable() puts in front.
// fNClusterRange has the counter type code and comes before fClusterRangeEnd and fClusterSize,
// which name it as the length of their arrays, so a reader knows the length before it meets them.
ClassSpec ttree() {
  return {"TTree", kTTreeVersion, 0x7264E07F,
          drawable({long64("fEntries"),
                    long64("fTotBytes"),
                    long64("fZipBytes"),
                    long64("fSavedBytes"),
                    long64("fFlushedBytes"),
                    basic("fWeight", kDouble, "double", 8),
                    int32("fTimerInterval"),
                    int32("fScanField"),
                    int32("fUpdate"),
                    int32("fDefaultEntryOffsetLen"),
                    basic("fNClusterRange", kCounter, "int", 4),
                    long64("fMaxEntries"),
                    long64("fMaxEntryLoop"),
                    long64("fMaxVirtualSize"),
                    long64("fAutoSave"),
                    long64("fAutoFlush"),
                    long64("fEstimate"),
                    basic_pointer("fClusterRangeEnd", kLong64, "Long64_t", "fNClusterRange",
                                  "TTree", kTTreeVersion),
                    basic_pointer("fClusterSize", kLong64, "Long64_t", "fNClusterRange", "TTree",
                                  kTTreeVersion),
                    object_any("fIOFeatures", "ROOT::TIOFeatures", 1),
                    object("fBranches", "TObjArray", 64),
                    object("fLeaves", "TObjArray", 64),
                    object_pointer("fAliases", "TList"),
                    object_any("fIndexValues", "TArrayD", 24),
                    object_any("fIndex", "TArrayI", 24),
                    object_pointer("fTreeIndex", "TVirtualIndex"),
                    object_pointer("fFriends", "TList"),
                    object_pointer("fUserInfo", "TList"),
                    object_pointer("fBranchRef", "TBranchRef")})};
}

// Lists its bases itself instead of calling drawable(), since a branch has only TNamed and the
// fill attributes. fMaxBaskets is the counter of all three basket arrays and so has to precede
// them.
ClassSpec tbranch() {
  return {
      "TBranch",
      kTBranchVersion,
      0x10978AAC,
      {base("TNamed", kTNamedVersion, 64),
       base("TAttFill", kAttributeVersion, 16),
       int32("fCompress"),
       int32("fBasketSize"),
       int32("fEntryOffsetLen"),
       int32("fWriteBasket"),
       long64("fEntryNumber"),
       object_any("fIOFeatures", "ROOT::TIOFeatures", 1),
       int32("fOffset"),
       basic("fMaxBaskets", kCounter, "int", 4),
       int32("fSplitLevel"),
       long64("fEntries"),
       long64("fFirstEntry"),
       long64("fTotBytes"),
       long64("fZipBytes"),
       object("fBranches", "TObjArray", 64),
       object("fLeaves", "TObjArray", 64),
       object("fBaskets", "TObjArray", 64),
       basic_pointer("fBasketBytes", kInt, "int", "fMaxBaskets", "TBranch", kTBranchVersion),
       basic_pointer("fBasketEntry", kLong64, "Long64_t", "fMaxBaskets", "TBranch",
                     kTBranchVersion),
       basic_pointer("fBasketSeek", kLong64, "Long64_t", "fMaxBaskets", "TBranch", kTBranchVersion),
       tstring("fFileName")}};
}

// The base part shared by the typed leaf classes. fLeafCount points to another TLeaf, so the
// description refers to its own class by name only.
ClassSpec tleaf() {
  return {"TLeaf",
          kTLeafVersion,
          0x6D1E8152,
          {base("TNamed", kTNamedVersion, 64), int32("fLen"), int32("fLenType"), int32("fOffset"),
           basic("fIsRange", kBool, "bool", 1), basic("fIsUnsigned", kBool, "bool", 1),
           object_pointer("fLeafCount", "TLeaf")}};
}

// Compares by content, not by pointer, as the argument is a std::string. A class missing from the
// table gets 0 and no error, so a new leaf class needs a row here.
std::uint32_t leaf_checksum(const std::string& leaf_class) {
  struct Known {
    const char* name;
    std::uint32_t checksum;
  };
  static const Known kKnown[] = {{"TLeafB", 0x0F1E4B5E}, {"TLeafS", 0x150CEECF},
                                 {"TLeafI", 0x7E6AAE19}, {"TLeafL", 0xDE320862},
                                 {"TLeafF", 0x3ADD9D72}, {"TLeafD", 0x118E8776},
                                 {"TLeafO", 0x02AE48D3}};
  for (const auto& k : kKnown) {
    if (leaf_class == k.name) return k.checksum;
  }
  return 0;
}

// A typed leaf adds only its minimum and maximum to TLeaf, both of the leaf's own value type.
// Code, type name and size come from the same LeafTypeInfo, which keeps the three consistent.
ClassSpec tleaf_of(LeafType type) {
  const LeafTypeInfo& info = leaf_type_info(type);
  return {info.leaf_class,
          kTLeafXVersion,
          leaf_checksum(info.leaf_class),
          {base("TLeaf", kTLeafVersion, 96),
           basic("fMinimum", info.type_code, info.type_name, info.bytes),
           basic("fMaximum", info.type_code, info.type_name, info.bytes)}};
}

}  // namespace

// The order is the tree, core and attribute classes, TIOFeatures, the branch, the leaves, then the
// collections. `leaf_types` may hold repeats, one per branch for instance, and may be empty.
std::vector<ClassSpec> classes_of_flat_tree(const std::vector<LeafType>& leaf_types) {
  std::vector<ClassSpec> classes{ttree()};
  // The temporary vector lives until the loop ends, so its elements can be moved out.
  for (auto& c : core_classes()) classes.push_back(std::move(c));
  for (auto& c : attribute_classes()) classes.push_back(std::move(c));
  classes.push_back({"ROOT::TIOFeatures",
                     1,
                     kIOFeaturesChecksum,
                     {basic("fIOBits", kUChar, "unsigned char", 1)}});
  classes.push_back(tbranch());
  std::vector<std::string> leaf_classes;
  for (LeafType t : leaf_types) {
    const std::string name = leaf_type_info(t).leaf_class;
    // Repeats are judged by leaf class, not by leaf type. If two types share a class, the first
    // one met supplies the type of its fMinimum and fMaximum.
    if (std::find(leaf_classes.begin(), leaf_classes.end(), name) != leaf_classes.end()) continue;
    leaf_classes.push_back(name);
    classes.push_back(tleaf_of(t));
    // TLeaf follows the first typed leaf and is not added again: types with classes A, B, A give
    // A, TLeaf, B.
    if (leaf_classes.size() == 1) classes.push_back(tleaf());
  }
  // With no leaf types the loop never adds TLeaf, so it is added here; either way it appears once.
  if (leaf_classes.empty()) classes.push_back(tleaf());
  const auto collections = collection_classes();
  classes.insert(classes.end(), collections.begin(), collections.end());
  return classes;
}

}  // namespace root_writer
