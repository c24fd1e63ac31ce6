/*
 * Writes the object pointers of one record and its TObject, TNamed, TObjArray and TList parts. The
 * begin methods return where a byte count stands, and the caller hands that back once the contents
 * are written, so nested objects close from the inside out.
 */
#include "ObjectWriter.h"

namespace root_writer {

namespace {

// A class named for the first time in a record follows kNewClassTag; after
// that it is its tag: kClassMask | (where that kNewClassTag is + kMapOffset).
constexpr std::uint32_t kNewClassTag = 0xFFFFFFFF, kClassMask = 0x80000000, kMapOffset = 2;

}  // namespace

ObjectWriter::Pointer ObjectWriter::begin_pointer(const std::string& class_name) {
  const std::size_t count_pos = out_.size();
  // Holds the place of the byte count, which end_pointer closes.
  out_.u32(0);
  const auto known = class_tags_.find(class_name);
  if (known != class_tags_.end()) {
    out_.u32(kClassMask | known->second);
  } else {
    // Taken before the tag is written, so it points at the tag itself: a count at 100 puts the tag
    // at 104, stored as 106, and later pointers to this class write 0x8000006A.
    class_tags_[class_name] = static_cast<std::uint32_t>(out_.size()) + kMapOffset;
    out_.u32(kNewClassTag);
    out_.cstring(class_name);
  }
  return {count_pos, static_cast<std::uint32_t>(count_pos) + kMapOffset};
}

void ObjectWriter::tobject(std::uint32_t bits) {
  out_.i16(kTObjectVersion);
  out_.u32(0);  // fUniqueID
  out_.u32(bits);
}

void ObjectWriter::tnamed(const std::string& name, const std::string& title, std::uint32_t bits) {
  const std::size_t count = out_.begin_object(kTNamedVersion);
  tobject(bits);
  out_.tstring(name);
  out_.tstring(title);
  out_.end_object(count);
}

std::size_t ObjectWriter::begin_object_array(std::int32_t count, std::uint32_t bits) {
  const std::size_t pos = out_.begin_object(kTObjArrayVersion);
  tobject(bits);
  out_.tstring("");
  out_.i32(count);
  out_.i32(0);  // fLowerBound
  return pos;
}

std::size_t ObjectWriter::begin_list(const std::string& name, std::int32_t count,
                                     std::uint32_t bits) {
  const std::size_t pos = out_.begin_object(kTListVersion);
  tobject(bits);
  out_.tstring(name);
  out_.i32(count);
  return pos;
}

}  // namespace root_writer
