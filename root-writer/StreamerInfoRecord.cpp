#include "StreamerInfoRecord.h"

#include <algorithm>

#include "ObjectWriter.h"

namespace root_writer {

namespace {

using Kind = ElementSpec::Kind;

// Member type names are spelled as C++ types once typedefs are resolved
// (Int_t is "int", Color_t "short"), except Long64_t, which keeps its name.

using namespace type_code;
using namespace element;

constexpr std::int16_t kStreamerInfoVersion = 9;
constexpr std::int16_t kStreamerElementVersion = 4;
constexpr std::uint32_t kStreamerInfoBits = 0x03010000;
constexpr std::uint32_t kListBits = 0x02000000;
constexpr int kPointerSize = 8;

constexpr int kTTreeVersion = 20, kTBranchVersion = 13, kTLeafVersion = 2, kTLeafXVersion = 1;

ClassSpec ttree() {
  const auto l64 = [](const char* n) { return basic(n, kLong64, "Long64_t", 8); };
  const auto i32 = [](const char* n) { return basic(n, kInt, "int", 4); };
  return {
      "TTree",
      kTTreeVersion,
      0x7264E07F,
      {base("TNamed", 1, 64),
       base("TAttLine", 2, 16),
       base("TAttFill", 2, 16),
       base("TAttMarker", 2, 16),
       l64("fEntries"),
       l64("fTotBytes"),
       l64("fZipBytes"),
       l64("fSavedBytes"),
       l64("fFlushedBytes"),
       basic("fWeight", kDouble, "double", 8),
       i32("fTimerInterval"),
       i32("fScanField"),
       i32("fUpdate"),
       i32("fDefaultEntryOffsetLen"),
       basic("fNClusterRange", kCounter, "int", 4),
       l64("fMaxEntries"),
       l64("fMaxEntryLoop"),
       l64("fMaxVirtualSize"),
       l64("fAutoSave"),
       l64("fAutoFlush"),
       l64("fEstimate"),
       basic_pointer("fClusterRangeEnd", kLong64, "Long64_t", "fNClusterRange", "TTree",
                     kTTreeVersion),
       basic_pointer("fClusterSize", kLong64, "Long64_t", "fNClusterRange", "TTree", kTTreeVersion),
       object_any("fIOFeatures", "ROOT::TIOFeatures", 1),
       object("fBranches", "TObjArray", 64),
       object("fLeaves", "TObjArray", 64),
       object_pointer("fAliases", "TList"),
       object_any("fIndexValues", "TArrayD", 24),
       object_any("fIndex", "TArrayI", 24),
       object_pointer("fTreeIndex", "TVirtualIndex"),
       object_pointer("fFriends", "TList"),
       object_pointer("fUserInfo", "TList"),
       object_pointer("fBranchRef", "TBranchRef")}};
}

ClassSpec tbranch() {
  const auto l64 = [](const char* n) { return basic(n, kLong64, "Long64_t", 8); };
  const auto i32 = [](const char* n) { return basic(n, kInt, "int", 4); };
  return {
      "TBranch",
      kTBranchVersion,
      0x10978AAC,
      {base("TNamed", 1, 64),
       base("TAttFill", 2, 16),
       i32("fCompress"),
       i32("fBasketSize"),
       i32("fEntryOffsetLen"),
       i32("fWriteBasket"),
       l64("fEntryNumber"),
       object_any("fIOFeatures", "ROOT::TIOFeatures", 1),
       i32("fOffset"),
       basic("fMaxBaskets", kCounter, "int", 4),
       i32("fSplitLevel"),
       l64("fEntries"),
       l64("fFirstEntry"),
       l64("fTotBytes"),
       l64("fZipBytes"),
       object("fBranches", "TObjArray", 64),
       object("fLeaves", "TObjArray", 64),
       object("fBaskets", "TObjArray", 64),
       basic_pointer("fBasketBytes", kInt, "int", "fMaxBaskets", "TBranch", kTBranchVersion),
       basic_pointer("fBasketEntry", kLong64, "Long64_t", "fMaxBaskets", "TBranch",
                     kTBranchVersion),
       basic_pointer("fBasketSeek", kLong64, "Long64_t", "fMaxBaskets", "TBranch", kTBranchVersion),
       tstring("fFileName")}};
}

ClassSpec tleaf() {
  return {"TLeaf",
          kTLeafVersion,
          0x6D1E8152,
          {base("TNamed", 1, 64), basic("fLen", kInt, "int", 4), basic("fLenType", kInt, "int", 4),
           basic("fOffset", kInt, "int", 4), basic("fIsRange", kBool, "bool", 1),
           basic("fIsUnsigned", kBool, "bool", 1), object_pointer("fLeafCount", "TLeaf")}};
}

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

ClassSpec tleaf_of(LeafType type) {
  const LeafTypeInfo& info = leaf_type_info(type);
  return {info.leaf_class,
          kTLeafXVersion,
          leaf_checksum(info.leaf_class),
          {base("TLeaf", kTLeafVersion, 96),
           basic("fMinimum", info.type_code, info.type_name, info.bytes),
           basic("fMaximum", info.type_code, info.type_name, info.bytes)}};
}

const char* element_class(Kind kind) {
  switch (kind) {
    case Kind::base:
      return "TStreamerBase";
    case Kind::basic_type:
      return "TStreamerBasicType";
    case Kind::basic_pointer:
      return "TStreamerBasicPointer";
    case Kind::string:
      return "TStreamerString";
    case Kind::object:
      return "TStreamerObject";
    case Kind::object_any:
      return "TStreamerObjectAny";
    case Kind::object_pointer:
      return "TStreamerObjectPointer";
  }
  return "";
}

std::int16_t element_class_version(Kind kind) {
  return kind == Kind::base ? 3 : 2;
}

void write_element(ObjectWriter& w, const ElementSpec& e) {
  ByteBuffer& out = w.out();
  const auto pointer = w.begin_pointer(element_class(e.kind));
  const std::size_t subclass = out.begin_object(element_class_version(e.kind));
  const std::size_t element = out.begin_object(kStreamerElementVersion);
  w.tnamed(e.name, "");
  out.i32(e.type);
  out.i32(e.size);
  out.i32(0);                              // fArrayLength
  out.i32(0);                              // fArrayDim
  for (int i = 0; i < 5; ++i) out.i32(0);  // fMaxIndex
  out.tstring(e.type_name);
  out.end_object(element);
  if (e.kind == Kind::base) {
    out.i32(e.base_version);
  } else if (e.kind == Kind::basic_pointer) {
    out.i32(e.count_version);
    out.tstring(e.count_name);
    out.tstring(e.count_class);
  }
  out.end_object(subclass);
  w.end_pointer(pointer);
}

void write_streamer_info(ObjectWriter& w, const ClassSpec& c) {
  ByteBuffer& out = w.out();
  const auto pointer = w.begin_pointer("TStreamerInfo");
  const std::size_t info = out.begin_object(kStreamerInfoVersion);
  w.tnamed(c.name, "", kStreamerInfoBits);
  out.u32(c.checksum);
  out.i32(c.version);
  const auto elements = w.begin_pointer("TObjArray");
  const std::size_t array = w.begin_object_array(static_cast<std::int32_t>(c.elements.size()));
  for (const auto& e : c.elements) write_element(w, e);
  w.end_object(array);
  w.end_pointer(elements);
  out.end_object(info);
  w.end_pointer(pointer);
}

}  // namespace

namespace element {

ElementSpec base(const std::string& name, int version, int size) {
  const int type = name == "TObject" ? kTObject : name == "TNamed" ? kTNamed : kBase;
  return {Kind::base, name, type, "BASE", size, version, "", "", 0};
}
ElementSpec basic(const std::string& name, int type, const std::string& type_name, int size) {
  return {Kind::basic_type, name, type, type_name, size, 0, "", "", 0};
}
ElementSpec basic_pointer(const std::string& name, int element_type, const std::string& type_name,
                          const std::string& count_name, const std::string& count_class,
                          int count_version) {
  return {Kind::basic_pointer, name,         kOffsetP + element_type,
          type_name + "*",     kPointerSize, 0,
          count_name,          count_class,  count_version};
}
ElementSpec tstring(const std::string& name) {
  return {Kind::string, name, kTString, "TString", 24, 0, "", "", 0};
}
ElementSpec object(const std::string& name, const std::string& type_name, int size) {
  return {Kind::object, name, kObject, type_name, size, 0, "", "", 0};
}
ElementSpec object_any(const std::string& name, const std::string& type_name, int size) {
  return {Kind::object_any, name, kAny, type_name, size, 0, "", "", 0};
}
ElementSpec object_pointer(const std::string& name, const std::string& type_name, int type) {
  return {Kind::object_pointer, name, type, type_name + "*", kPointerSize, 0, "", "", 0};
}

}  // namespace element

std::vector<ClassSpec> core_classes() {
  return {
      {"TNamed", 1, 0xDFB74A3C, {base("TObject", 1, 16), tstring("fName"), tstring("fTitle")}},
      {"TObject",
       1,
       0x901BC02D,
       {basic("fUniqueID", kUInt, "unsigned int", 4), basic("fBits", kBits, "unsigned int", 4)}},
  };
}

std::vector<ClassSpec> attribute_classes() {
  return {
      {"TAttLine",
       2,
       0x94074549,
       {basic("fLineColor", kShort, "short", 2), basic("fLineStyle", kShort, "short", 2),
        basic("fLineWidth", kShort, "short", 2)}},
      {"TAttFill",
       2,
       0xFFD92A92,
       {basic("fFillColor", kShort, "short", 2), basic("fFillStyle", kShort, "short", 2)}},
      {"TAttMarker",
       2,
       0x291D8BEC,
       {basic("fMarkerColor", kShort, "short", 2), basic("fMarkerStyle", kShort, "short", 2),
        basic("fMarkerSize", kFloat, "float", 4)}},
  };
}

std::vector<ClassSpec> collection_classes() {
  return {
      {"TList", 5, 0x69C5C3BB, {base("TSeqCollection", 0, 48)}},
      {"TSeqCollection", 0, 0xFC6C3BC6, {base("TCollection", 3, 48)}},
      {"TCollection",
       3,
       0x57E3CB9C,
       {base("TObject", 1, 16), tstring("fName"), basic("fSize", kInt, "int", 4)}},
      {"TObjArray",
       3,
       0xA99E6552,
       {base("TSeqCollection", 0, 48), basic("fLowerBound", kInt, "int", 4),
        basic("fLast", kInt, "int", 4)}},
  };
}

std::vector<ClassSpec> classes_of_flat_tree(const std::vector<LeafType>& leaf_types) {
  std::vector<ClassSpec> classes{ttree()};
  for (auto& c : core_classes()) classes.push_back(std::move(c));
  for (auto& c : attribute_classes()) classes.push_back(std::move(c));
  classes.push_back(
      {"ROOT::TIOFeatures", 1, 0x1AA12F10, {basic("fIOBits", kUChar, "unsigned char", 1)}});
  classes.push_back(tbranch());
  std::vector<std::string> leaf_classes;
  for (LeafType t : leaf_types) {
    const std::string name = leaf_type_info(t).leaf_class;
    if (std::find(leaf_classes.begin(), leaf_classes.end(), name) != leaf_classes.end()) continue;
    leaf_classes.push_back(name);
    classes.push_back(tleaf_of(t));
    if (leaf_classes.size() == 1) classes.push_back(tleaf());
  }
  if (leaf_classes.empty()) classes.push_back(tleaf());
  const auto collections = collection_classes();
  classes.insert(classes.end(), collections.begin(), collections.end());
  return classes;
}

ByteBuffer streamer_info_list(const std::vector<ClassSpec>& classes, std::size_t key_length) {
  ByteBuffer out(key_length);
  ObjectWriter w(out);
  const std::size_t list = w.begin_list("", static_cast<std::int32_t>(classes.size()), kListBits);
  for (const auto& c : classes) {
    write_streamer_info(w, c);
    w.list_option();
  }
  w.end_object(list);
  return out;
}

}  // namespace root_writer
