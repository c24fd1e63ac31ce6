/*
 * Builds a fixed table of leaf class layouts in the form that a file's own descriptions take, and
 * looks them up by class and version. ObjectReader falls back on it when the file gives no layout
 * for a version. It reads the elements in list order, so their order here must be that of the
 * bytes.
 */
#include "root-io/streaming/BuiltinLayouts.h"

#include "root-format/TypeCodes.h"

namespace qel_root_subset {

namespace {

using namespace root_format::type_code;

StreamerElement basic(const char* name, int type) {
  StreamerElement e;
  e.kind = "TStreamerBasicType";
  e.name = name;
  e.type = type;
  return e;
}

StreamerElement base(const char* name, int type, int version) {
  StreamerElement e;
  e.kind = "TStreamerBase";
  e.name = name;
  e.type = type;
  e.type_name = "BASE";
  e.base_version = version;
  return e;
}

StreamerInfos make_layouts() {
  StreamerInfos layouts;
  StreamerInfo leaf;
  leaf.class_name = "TLeaf";
  leaf.class_version = 2;
  StreamerElement count;
  count.kind = "TStreamerObjectPointer";
  count.name = "fLeafCount";
  count.type = kObjectP;
  count.type_name = "TLeaf*";
  // The reader handles the TNamed base by its name, not by its type code.
  leaf.elements = {base("TNamed", kTNamed, 1),
                   basic("fLen", kInt),
                   basic("fLenType", kInt),
                   basic("fOffset", kInt),
                   basic("fIsRange", kBool),
                   basic("fIsUnsigned", kBool),
                   count};
  layouts.add(leaf);
  // Each leaf class adds its type's smallest and largest value.
  const struct {
    const char* name;
    int type;
  } kLeaves[] = {{"TLeafB", kChar},      {"TLeafS", kShort}, {"TLeafI", kInt},
                 {"TLeafL", kLong64},    {"TLeafF", kFloat}, {"TLeafD", kDouble},
                 {"TLeafO", kBool},      {"TLeafC", kInt},   {"TLeafF16", kFloat16},
                 {"TLeafD32", kDouble32}};
  for (const auto& l : kLeaves) {
    StreamerInfo info;
    info.class_name = l.name;
    info.class_version = 1;
    // The base comes first, as its members precede the leaf's own; 2 is the version given to TLeaf
    // above.
    info.elements = {base("TLeaf", kBase, 2), basic("fMinimum", l.type), basic("fMaximum", l.type)};
    layouts.add(info);
  }
  return layouts;
}

}  // namespace

const StreamerInfo* builtin_layout(const std::string& class_name, int version) {
  // Built once, at the first call, and kept until the program ends, so returned pointers stay
  // valid.
  static const StreamerInfos layouts = make_layouts();
  return layouts.find(class_name, version);
}

}  // namespace qel_root_subset
