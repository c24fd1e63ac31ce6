/*
 * Turns tables of class descriptions into the content of the streamer-info record. The builders in
 * `element` make one ElementSpec per member, the class tables at the end group them into
 * ClassSpecs, and streamer_info_list() writes each ClassSpec as a TStreamerInfo entry of a TList.
 * Writing nests: list, info, array of elements, element. Each begin call returns a mark that its
 * matching end call takes back, and the pairs close in reverse order of opening.
 */
#include "StreamerInfoRecord.h"

#include <stdexcept>

#include "DrawAttributes.h"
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
// Recorded as the in-memory size of each pointer member. It is fixed rather than taken from
// sizeof, so the record does not depend on the machine that writes it.
constexpr int kPointerSize = 8;

// The class that describes each kind of element, and its version.
struct ElementClass {
  Kind kind;
  const char* name;
  std::int16_t version;
};

// Searched by kind, so the order of rows is free. A new Kind needs a row here, and a branch in
// write_element() if its class streams fields of its own.
constexpr ElementClass kElementClasses[] = {
    {Kind::base, "TStreamerBase", 3},
    {Kind::basic_type, "TStreamerBasicType", 2},
    {Kind::basic_pointer, "TStreamerBasicPointer", 2},
    {Kind::string, "TStreamerString", 2},
    {Kind::object, "TStreamerObject", 2},
    {Kind::object_any, "TStreamerObjectAny", 2},
    {Kind::object_pointer, "TStreamerObjectPointer", 2},
    {Kind::stl, "TStreamerSTL", 3},
};

// Throws when a kind has no row, before write_element() has put any byte of that element in the
// buffer.
const ElementClass& element_class(Kind kind) {
  for (const auto& c : kElementClasses) {
    if (c.kind == kind) return c;
  }
  throw std::logic_error("a streamer element of no known kind");
}

// Writes two nested versioned objects: the kind's own class outside, the part common to all
// elements inside. Kinds without a branch below, such as a basic type or a TString, add nothing
// after the common part.
void write_element(ObjectWriter& w, const ElementSpec& e) {
  ByteBuffer& out = w.out();
  const ElementClass& c = element_class(e.kind);
  const auto pointer = w.begin_pointer(c.name);
  const std::size_t subclass = out.begin_object(c.version);
  const std::size_t element = out.begin_object(kStreamerElementVersion);
  w.tnamed(e.name, "");
  out.i32(e.type);
  out.i32(e.size);
  out.i32(0);                              // fArrayLength
  out.i32(0);                              // fArrayDim
  for (int i = 0; i < 5; ++i) out.i32(0);  // fMaxIndex
  out.tstring(e.type_name);
  out.end_object(element);
  // These fields belong to the subclass, so they come after the common part has ended and before
  // the subclass does.
  if (e.kind == Kind::base) {
    out.i32(e.base_version);
  } else if (e.kind == Kind::basic_pointer) {
    out.i32(e.count_version);
    out.tstring(e.count_name);
    out.tstring(e.count_class);
  } else if (e.kind == Kind::stl) {
    out.i32(e.stl_type);
    out.i32(e.stl_value_type);
  }
  out.end_object(subclass);
  w.end_pointer(pointer);
}

// Writes the name, checksum and version of one class, then its members as an array held through a
// pointer. The order of `elements` is kept, as it is the order in which the members are streamed.
void write_streamer_info(ObjectWriter& w, const ClassSpec& c) {
  ByteBuffer& out = w.out();
  const auto pointer = w.begin_pointer("TStreamerInfo");
  const std::size_t info = out.begin_object(kStreamerInfoVersion);
  w.tnamed(c.name, "", kStreamerInfoBits);
  out.u32(c.checksum);
  out.i32(c.version);
  const auto elements = w.begin_pointer("TObjArray");
  // The count goes out ahead of the elements, so the loop below has to write exactly that many.
  const std::size_t array = w.begin_object_array(static_cast<std::int32_t>(c.elements.size()));
  for (const auto& e : c.elements) write_element(w, e);
  w.end_object(array);
  w.end_pointer(elements);
  out.end_object(info);
  w.end_pointer(pointer);
}

}  // namespace

namespace element {

// The base's class name goes in the element's name, while the type name is the fixed word "BASE".
// For example, base("TAttFill", 2, 16) gets kBase and base version 2, and base("TNamed", 1, 64)
// gets kTNamed.
ElementSpec base(const std::string& name, int version, int size) {
  const int type = name == "TObject" ? kTObject : name == "TNamed" ? kTNamed : kBase;
  return {Kind::base, name, type, "BASE", size, version, "", "", 0};
}
ElementSpec basic(const std::string& name, int type, const std::string& type_name, int size) {
  return {Kind::basic_type, name, type, type_name, size, 0, "", "", 0};
}
// The code is the pointed-to type's code shifted by kOffsetP, and the star is added here, so
// callers pass the plain type: kLong64 with "Long64_t" becomes kOffsetP + kLong64 with
// "Long64_t*". The size is the pointer's own, not that of the array.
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
// The positional initialiser stops at count_version, so the two STL fields, which default to 0,
// are set by name afterwards.
ElementSpec stl(const std::string& name, const std::string& type_name, int stl_type, int value_type,
                int size) {
  ElementSpec e{Kind::stl, name, kStreamer, type_name, size, 0, "", "", 0};
  e.stl_type = stl_type;
  e.stl_value_type = value_type;
  return e;
}
// The bases go first because elements are listed in streaming order. The one attribute version and
// size serve the line, fill and marker bases alike, while TNamed keeps its own version.
std::vector<ElementSpec> drawable(std::vector<ElementSpec> members, int attribute_version,
                                  int named_size, int attribute_size) {
  std::vector<ElementSpec> elements{base("TNamed", kTNamedVersion, named_size),
                                    base("TAttLine", attribute_version, attribute_size),
                                    base("TAttFill", attribute_version, attribute_size),
                                    base("TAttMarker", attribute_version, attribute_size)};
  elements.insert(elements.end(), members.begin(), members.end());
  return elements;
}

}  // namespace element

// The checksums are constants, not computed from the members listed beside them, so an edit to a
// member does not change its checksum.
std::vector<ClassSpec> core_classes() {
  return {
      {"TNamed",
       kTNamedVersion,
       0xDFB74A3C,
       {base("TObject", kTObjectVersion, 16), tstring("fName"), tstring("fTitle")}},
      {"TObject",
       kTObjectVersion,
       0x901BC02D,
       {basic("fUniqueID", kUInt, "unsigned int", 4), basic("fBits", kBits, "unsigned int", 4)}},
  };
}

// The choice of names changes only the spelling: a colour is kShort and 2 bytes either way, called
// "Color_t" or "short". The checksums come from the caller because nothing here derives them from
// the version or the spelling.
std::vector<ClassSpec> attribute_classes(int version, AttributeChecksums checksums,
                                         TypeNames names) {
  const auto member = [names](const char* name, int type, const char* type_def,
                              const char* resolved, int size) {
    return basic(name, type, names == TypeNames::typedefs ? type_def : resolved, size);
  };
  const auto colour = [&](const char* n) { return member(n, kShort, "Color_t", "short", 2); };
  const auto style = [&](const char* n) { return member(n, kShort, "Style_t", "short", 2); };
  return {{"TAttLine",
           version,
           checksums.line,
           {colour("fLineColor"), style("fLineStyle"),
            member("fLineWidth", kShort, "Width_t", "short", 2)}},
          {"TAttFill", version, checksums.fill, {colour("fFillColor"), style("fFillStyle")}},
          {"TAttMarker",
           version,
           checksums.marker,
           {colour("fMarkerColor"), style("fMarkerStyle"),
            member("fMarkerSize", kFloat, "Size_t", "float", 4)}}};
}

std::vector<ClassSpec> attribute_classes() {
  return attribute_classes(kAttributeVersion, {0x94074549, 0xFFD92A92, 0x291D8BEC},
                           TypeNames::resolved);
}

// The versions 0 of TSeqCollection and 3 of TCollection appear both in their own entries and in
// the base elements of the classes derived from them, so they must change together.
std::vector<ClassSpec> collection_classes() {
  return {
      {"TList", kTListVersion, 0x69C5C3BB, {base("TSeqCollection", 0, 48)}},
      {"TSeqCollection", 0, 0xFC6C3BC6, {base("TCollection", 3, 48)}},
      {"TCollection",
       3,
       0x57E3CB9C,
       {base("TObject", kTObjectVersion, 16), tstring("fName"), basic("fSize", kInt, "int", 4)}},
      {"TObjArray",
       kTObjArrayVersion,
       0xA99E6552,
       {base("TSeqCollection", 0, 48), basic("fLowerBound", kInt, "int", 4),
        basic("fLast", kInt, "int", 4)}},
  };
}

// The entries keep the order of `classes`, and duplicates are not removed: the caller passes each
// class once. An empty vector gives a list with a count of zero.
ByteBuffer streamer_info_list(const std::vector<ClassSpec>& classes, std::size_t key_length) {
  ByteBuffer out(key_length);
  ObjectWriter w(out);
  const std::size_t list = w.begin_list("", static_cast<std::int32_t>(classes.size()), kListBits);
  for (const auto& c : classes) {
    write_streamer_info(w, c);
    // A TList streams an option string after each object, so this call follows every entry, even
    // though no option is set.
    w.list_option();
  }
  w.end_object(list);
  return out;
}

}  // namespace root_writer
