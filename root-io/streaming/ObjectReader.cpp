#include "root-io/streaming/ObjectReader.h"

#include <algorithm>

#include "root-format/BasicTypes.h"
#include "root-io/records/KeyHeader.h"
#include "root-io/streaming/BuiltinLayouts.h"
#include "root-io/streaming/PackedFloat.h"
#include "root-io/streaming/StreamerElementClasses.h"

namespace qel_root_subset {

namespace {

// In object headers: a byte count has kByteCountMask set; a class named for
// the first time follows kNewClassTag; a class or object seen before is its
// tag, where it was first written + kMapOffset, with kClassMask set for a
// class. A TObject's bits with kIsReferenced set are followed by a process id.
constexpr std::uint32_t kByteCountMask = 0x40000000, kNewClassTag = 0xFFFFFFFF,
                        kClassMask = 0x80000000, kMapOffset = 2, kIsReferenced = 0x10;

using namespace root_format::type_code;

// In an STL member's version: its values are streamed member by member.
constexpr int kStreamedMemberWise = 0x4000;

// How each basic type is stored: its bytes, and what they hold; no bytes for
// a code of no basic type. A counter is an Int_t, TObject's bits a UInt_t.
enum class Holds { signed_integer, unsigned_integer, floating };
struct BasicLayout {
  int bytes;
  Holds holds;
};

BasicLayout layout_of(int type) {
  if (type == kCounter) type = kInt;
  if (type == kBits) type = kUInt;
  const root_format::BasicType* basic = root_format::basic_type_of_code(type);
  if (basic == nullptr) return {0, Holds::signed_integer};
  const char letter = basic->letter;
  if (letter == 'F' || letter == 'D') return {basic->size, Holds::floating};
  const bool is_unsigned = (letter >= 'a' && letter <= 'z') || letter == 'O';
  return {basic->size, is_unsigned ? Holds::unsigned_integer : Holds::signed_integer};
}

bool is_known_basic(int type) {
  return layout_of(type).bytes != 0;
}

bool is_floating(int type) {
  return layout_of(type).holds == Holds::floating;
}

// One basic value; integers widen to 64 bits (unsigned 64-bit ones stay
// unsigned), floats to double.
MemberValue read_basic(ByteCursor& in, int type) {
  const BasicLayout layout = layout_of(type);
  if (layout.bytes == 0) in.fail("a member of unknown basic type " + std::to_string(type));
  if (layout.holds == Holds::floating) return layout.bytes == 4 ? double{in.f32()} : in.f64();
  const std::uint64_t bits = in.unsigned_of(layout.bytes);
  if (layout.holds == Holds::unsigned_integer)
    return layout.bytes == 8 ? MemberValue{bits} : MemberValue{static_cast<std::int64_t>(bits)};
  // Sign-extends from the value's top bit.
  const std::uint64_t top = std::uint64_t{1} << (8 * layout.bytes - 1);
  return static_cast<std::int64_t>((bits ^ top) - top);
}

// `count` basic values of one type, as one array member.
MemberValue read_basic_array(ByteCursor& in, int type, std::int64_t count, bool wide_ints) {
  if (count < 0 || static_cast<std::uint64_t>(count) > in.remaining())
    in.fail("an array of " + std::to_string(count) + " values, more than the record holds");
  if (is_floating(type)) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
      values.push_back(std::get<double>(read_basic(in, type)));
    return values;
  }
  std::vector<std::int64_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    if (wide_ints) {
      values.push_back(in.i64());
    } else {
      const MemberValue v = read_basic(in, type);
      values.push_back(std::holds_alternative<std::uint64_t>(v)
                           ? static_cast<std::int64_t>(std::get<std::uint64_t>(v))
                           : std::get<std::int64_t>(v));
    }
  }
  return values;
}

// Float16_t and Double32_t: their length on file depends on the member's
// comment (PackedFloat.h).
bool is_packed(int type) {
  return type == kDouble32 || type == kFloat16;
}

// `count` packed values of one member; nothing when they are kept with a range.
MemberValue read_packed_array(ByteCursor& in, const StreamerElement& element, int type,
                              std::int64_t count) {
  if (count < 0 || static_cast<std::uint64_t>(count) > in.remaining())
    in.fail("an array of " + std::to_string(count) + " values, more than the record holds");
  std::vector<double> values;
  bool numbers = true;
  for (std::int64_t i = 0; i < count; ++i) {
    const MemberValue v = read_packed_member(in, type, element.name, element.title);
    numbers = numbers && std::holds_alternative<double>(v);
    if (numbers) values.push_back(std::get<double>(v));
  }
  if (!numbers) return std::monostate{};
  return values;
}

}  // namespace

ObjectReader::Nesting::Nesting(ObjectReader& reader) : reader_(reader) {
  if (++reader_.depth_ > kMaxNesting) {
    --reader_.depth_;
    reader_.in_.fail("objects nested more than " + std::to_string(kMaxNesting) +
                     " deep: the record is damaged");
  }
}

int ObjectReader::read_version(std::size_t& end) {
  const std::size_t start = in_.pos();
  const std::uint32_t first = in_.peek_u32();
  end = 0;
  if (first & kByteCountMask) {
    in_.u32();
    end = start + 4 + (first & ~kByteCountMask);
    if (end > in_.size()) in_.fail("a byte count that runs past the end of the record");
  }
  return in_.i16();
}

void ObjectReader::check_end(std::size_t end, const std::string& class_name) {
  if (end != 0 && in_.pos() != end)
    in_.fail("an object of class " + class_name + " read " +
             std::to_string(static_cast<long long>(in_.pos()) - static_cast<long long>(end)) +
             " bytes beyond its byte count: the record is damaged");
}

ObjectPtr ObjectReader::read_pointer() {
  const std::size_t start = in_.pos();
  const std::uint32_t word = in_.u32();
  if (word == 0) return nullptr;
  std::size_t end = 0;
  std::size_t tag_position = start;
  std::uint32_t tag = word;
  if ((word & kByteCountMask) && word != kNewClassTag) {
    end = start + 4 + (word & ~kByteCountMask);
    if (end > in_.size()) in_.fail("an object whose byte count runs past the end of the record");
    tag_position = in_.pos();
    tag = in_.u32();
  }
  if (!(tag & kClassMask)) {
    // A reference to an object read before; one inside a skipped object is
    // unknown and reads as null.
    const auto found = objects_.find(tag);
    if (found == objects_.end()) return nullptr;
    // A reference to an object still being read (a sub-branch's pointer to
    // the branch that holds it, as ROOT writes some) is given as a stand-in
    // marked so: the objects never hold themselves, and a reader that walks
    // them cannot go round forever.
    if (unfinished_.count(found->second.get()) != 0) {
      auto stand_in = std::make_shared<StreamedObject>();
      stand_in->class_name = found->second->class_name;
      stand_in->opaque = true;
      stand_in->encloses_itself = true;
      return stand_in;
    }
    return found->second;
  }
  std::string class_name;
  if (tag == kNewClassTag) {
    class_name = in_.cstring();
    classes_[static_cast<std::uint32_t>(tag_position) + kMapOffset] = class_name;
  } else {
    const auto found = classes_.find(tag & ~kClassMask);
    if (found == classes_.end())
      in_.fail("an object of an unknown class tag " + std::to_string(tag & ~kClassMask));
    class_name = found->second;
  }
  if (end == 0) in_.fail("an object of class " + class_name + " without a byte count");
  auto object = std::make_shared<StreamedObject>();
  object->class_name = class_name;
  objects_[static_cast<std::uint32_t>(start) + kMapOffset] = object;
  unfinished_.insert(object.get());
  read_into(class_name, *object);
  unfinished_.erase(object.get());
  check_end(end, class_name);
  return object;
}

MemberValue ObjectReader::read_in_place(const std::string& class_name) {
  if (class_name == "TString") return in_.tstring();
  if (class_name.rfind("TArray", 0) == 0) return read_array(class_name);
  auto object = std::make_shared<StreamedObject>();
  object->class_name = class_name;
  read_into(class_name, *object);
  if (class_name == "TObjArray" || class_name == "TList" || class_name == "THashList")
    return object->objects("fObjects");
  return object;
}

void ObjectReader::read_into(const std::string& class_name, StreamedObject& into) {
  const Nesting level(*this);
  if (class_name == "TObject") return read_tobject(into);
  if (class_name == "TNamed") return read_tnamed(into);
  if (class_name == "TObjArray") {
    into.members.emplace_back("fObjects", read_collection(false, into));
    return;
  }
  if (class_name == "TList" || class_name == "THashList") {
    into.members.emplace_back("fObjects", read_collection(true, into));
    return;
  }
  if (class_name == "TObjString") {
    std::size_t end = 0;
    into.version = read_version(end);
    read_tobject(into);
    into.members.emplace_back("fString", in_.tstring());
    return check_end(end, class_name);
  }
  if (class_name == "TStreamerInfo") return read_streamer_info(into);
  if (const ElementClass* element = element_class(class_name))
    return read_streamer_element(*element, into);
  if (class_name == "TBasket") return read_basket(into);
  read_by_layout(class_name, into);
}

void ObjectReader::read_tobject(StreamedObject& into) {
  std::size_t end = 0;
  read_version(end);
  into.members.emplace_back("fUniqueID", std::int64_t{in_.u32()});
  const std::uint32_t bits = in_.u32();
  into.members.emplace_back("fBits", std::int64_t{bits});
  if (bits & kIsReferenced) in_.u16();  // the process id of a referenced object
  check_end(end, "TObject");
}

void ObjectReader::read_tnamed(StreamedObject& into) {
  std::size_t end = 0;
  const int version = read_version(end);
  if (into.version == 0) into.version = version;
  read_tobject(into);
  into.members.emplace_back("fName", in_.tstring());
  into.members.emplace_back("fTitle", in_.tstring());
  check_end(end, "TNamed");
}

std::vector<ObjectPtr> ObjectReader::read_collection(bool is_list, StreamedObject& into) {
  std::size_t end = 0;
  const int version = read_version(end);
  into.version = version;
  if (version > (is_list ? 3 : 2)) read_tobject(into);
  if (is_list || version > 1) into.members.emplace_back("fName", in_.tstring());
  const std::int32_t count = in_.i32();
  if (count < 0 || static_cast<std::size_t>(count) > in_.remaining() / 4)
    in_.fail("a collection of " + std::to_string(count) + " objects, more than the record holds");
  if (!is_list) in_.i32();  // lower bound
  std::vector<ObjectPtr> objects;
  objects.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    objects.push_back(read_pointer());
    if (is_list) {
      // Each entry of a list carries an option string.
      std::size_t length = in_.u8();
      if (length == 255 && version > 4) length = in_.u32();
      in_.skip(length);
    }
  }
  check_end(end, is_list ? "TList" : "TObjArray");
  return objects;
}

MemberValue ObjectReader::read_array(const std::string& class_name) {
  const std::int32_t count = in_.i32();
  int type = 0;
  if (class_name == "TArrayD")
    type = kDouble;
  else if (class_name == "TArrayF")
    type = kFloat;
  else if (class_name == "TArrayI")
    type = kInt;
  else if (class_name == "TArrayS")
    type = kShort;
  else if (class_name == "TArrayL" || class_name == "TArrayL64")
    type = kLong64;
  else if (class_name == "TArrayC")
    type = kChar;
  else
    in_.fail("a member of unknown array class " + class_name);
  return read_basic_array(in_, type, count, false);
}

void ObjectReader::read_by_layout(const std::string& class_name, StreamedObject& into) {
  std::size_t end = 0;
  const int version = read_version(end);
  into.version = version;
  const StreamerInfo* info = nullptr;
  if (version <= 0 && end != 0 && end - in_.pos() >= 4) {
    // Classes without a version of their own are known by their checksum.
    info = infos_.find_by_checksum(class_name, in_.u32());
  } else {
    info = infos_.find(class_name, version);
    if (info == nullptr) info = builtin_layout(class_name, version);
  }
  if (info == nullptr) {
    if (end == 0)
      in_.fail("an object of class " + class_name + " version " + std::to_string(version) +
               " that the file does not describe");
    // Not described: skip it whole, so that what follows still reads.
    into.opaque = true;
    in_.seek(end);
    return;
  }
  for (const auto& element : info->elements) read_element(element, into);
  check_end(end, class_name);
}

void ObjectReader::read_element(const StreamerElement& element, StreamedObject& into) {
  const std::string& kind = element.kind;
  const int type = element.type;
  if (kind == "TStreamerBase") {
    if (element.name == "TObject") return read_tobject(into);
    if (element.name == "TNamed") return read_tnamed(into);
    // An array base (a histogram's bin contents) is its count and values, as
    // its own streamer writes it, without a version.
    if (element.name.rfind("TArray", 0) == 0) {
      into.members.emplace_back("fArray", read_array(element.name));
      return;
    }
    // A base class's members become the object's own. A class that is its own
    // base, directly or through others, would be read forever.
    const std::pair<const StreamedObject*, std::string> base{&into, element.name};
    if (element.name == into.class_name ||
        std::find(bases_.begin(), bases_.end(), base) != bases_.end())
      in_.fail("class " + element.name + " is described as a base class of itself: the file's " +
               "streamer-info record is damaged");
    bases_.push_back(base);
    const int version = into.version;
    read_into(element.name, into);
    into.version = version;
    bases_.pop_back();
    return;
  }
  if (kind == "TStreamerBasicType") {
    if (is_packed(type)) {
      into.members.emplace_back(element.name,
                                read_packed_member(in_, type, element.name, element.title));
      return;
    }
    if (type > kOffsetL && type < kOffsetP && is_packed(type - kOffsetL)) {
      into.members.emplace_back(
          element.name, read_packed_array(in_, element, type - kOffsetL, element.array_length));
      return;
    }
    if (type > kOffsetL && type < kOffsetP && is_known_basic(type - kOffsetL)) {
      into.members.emplace_back(
          element.name, read_basic_array(in_, type - kOffsetL, element.array_length, false));
      return;
    }
    if (!is_known_basic(type))
      in_.fail("member '" + element.name + "' of unknown type " + std::to_string(type));
    into.members.emplace_back(element.name, read_basic(in_, type));
    return;
  }
  if (kind == "TStreamerBasicPointer") {
    const int base = type - kOffsetP;
    if (is_packed(base)) {
      const bool present = in_.u8() != 0;
      into.members.emplace_back(
          element.name,
          read_packed_array(in_, element, base, present ? into.integer(element.count_name) : 0));
      return;
    }
    if (!is_known_basic(base))
      in_.fail("member '" + element.name + "' of unknown type " + std::to_string(type));
    const std::uint8_t flag = in_.u8();
    if (flag == 0) {
      into.members.emplace_back(element.name, std::vector<std::int64_t>{});
      return;
    }
    // Old branches mark 8-byte basket offsets in a 4-byte array with flag 2.
    const bool wide = flag == 2 && base == kInt;
    into.members.emplace_back(element.name,
                              read_basic_array(in_, base, into.integer(element.count_name), wide));
    return;
  }
  if (kind == "TStreamerString") {
    into.members.emplace_back(element.name, in_.tstring());
    return;
  }
  if (kind == "TStreamerObject" || kind == "TStreamerObjectAny") {
    into.members.emplace_back(element.name, read_in_place(element.type_name));
    return;
  }
  if (kind == "TStreamerObjectPointer") {
    // A pointer that always points somewhere (type 63) is streamed as the
    // object itself, without a pointer's byte count and class.
    if (type == kObjectNeverNull) {
      std::string pointee = element.type_name;
      if (!pointee.empty() && pointee.back() == '*') pointee.pop_back();
      into.members.emplace_back(element.name, read_in_place(pointee));
      return;
    }
    into.members.emplace_back(element.name, read_pointer());
    return;
  }
  if (kind == "TStreamerSTL" && (in_.peek_u32() & kByteCountMask)) {
    into.members.emplace_back(element.name, read_member_wise_vector(element.type_name));
    return;
  }
  // Other members (STL containers, ...) carry a byte count: skip them.
  if (in_.peek_u32() & kByteCountMask) {
    std::size_t end = 0;
    read_version(end);
    in_.seek(end);
    into.members.emplace_back(element.name, std::monostate{});
    return;
  }
  in_.fail("member '" + element.name + "' (" + kind + ") cannot be read");
}

MemberValue ObjectReader::read_member_wise_vector(const std::string& type_name) {
  std::size_t end = 0;
  const int version = read_version(end);
  // A vector of objects of a class of basic members, streamed member-wise:
  // the value class's version, or 0 and its checksum, the count, then each
  // member of every value in turn. Anything else is skipped whole.
  const std::string start = "vector<";
  std::string value_class;
  if (type_name.compare(0, start.size(), start) == 0 && type_name.back() == '>') {
    value_class = type_name.substr(start.size(), type_name.size() - start.size() - 1);
    while (!value_class.empty() && value_class.back() == ' ') value_class.pop_back();
  }
  const auto skip = [&]() -> MemberValue {
    in_.seek(end);
    return std::monostate{};
  };
  if (!(version & kStreamedMemberWise) || value_class.empty() || end - in_.pos() < 6) return skip();
  const int value_version = in_.i16();
  const StreamerInfo* info = value_version == 0 ? infos_.find_by_checksum(value_class, in_.u32())
                                                : infos_.find(value_class, value_version);
  if (info == nullptr || in_.pos() + 4 > end) return skip();
  const std::int32_t count = in_.i32();
  if (count < 0 || static_cast<std::size_t>(count) > end - in_.pos()) return skip();
  std::vector<ObjectPtr> values;
  for (std::int32_t i = 0; i < count; ++i) {
    values.push_back(std::make_shared<StreamedObject>());
    values.back()->class_name = value_class;
    values.back()->version = info->class_version;
  }
  for (const StreamerElement& e : info->elements) {
    if (e.kind != "TStreamerBasicType" || !is_known_basic(e.type)) return skip();
    for (auto& v : values) {
      if (in_.pos() >= end) return skip();
      v->members.emplace_back(e.name, read_basic(in_, e.type));
    }
  }
  if (in_.pos() != end) return skip();
  return values;
}

void ObjectReader::read_streamer_info(StreamedObject& into) {
  std::size_t end = 0;
  into.version = read_version(end);
  read_tnamed(into);
  into.members.emplace_back("fCheckSum", std::int64_t{in_.u32()});
  into.members.emplace_back("fClassVersion", std::int64_t{in_.i32()});
  into.members.emplace_back("fElements", read_pointer());
  check_end(end, "TStreamerInfo");
}

void ObjectReader::read_streamer_element(const ElementClass& element_class, StreamedObject& into) {
  std::size_t end = 0;
  const int version = read_version(end);
  // The outermost part's version is the element's.
  if (into.version == 0) into.version = version;
  if (std::string(element_class.base) == "TNamed") {
    read_tnamed(into);
  } else {
    read_streamer_element(*qel_root_subset::element_class(element_class.base), into);
  }
  for (const ElementMember* member : element_class.members) {
    if (version < member->since || (member->until != 0 && version > member->until)) continue;
    switch (member->field) {
      case ElementField::int32:
        into.members.emplace_back(member->name, std::int64_t{in_.i32()});
        break;
      case ElementField::float64:
        into.members.emplace_back(member->name, in_.f64());
        break;
      case ElementField::tstring:
        into.members.emplace_back(member->name, in_.tstring());
        break;
      case ElementField::max_index:
        in_.skip(4 * static_cast<std::size_t>(version == 1 ? in_.u32() : 5));
        break;
    }
  }
  // Members of versions not described here matter to no reader: skip them.
  if (end != 0 && in_.pos() > end) check_end(end, element_class.name);
  if (end != 0) in_.seek(end);
}

void ObjectReader::read_basket(StreamedObject& into) {
  // A basket kept inside its branch: its key, its header, then its offsets and
  // buffer as its flag says.
  const KeyHeader key = read_key_fields(in_);
  into.members.emplace_back("fKeylen", std::int64_t{key.key_length});
  const BasketFields basket = read_basket_fields(in_);
  into.version = basket.version;
  into.members.emplace_back("fNevBufSize", std::int64_t{basket.entry_size});
  into.members.emplace_back("fNevBuf", std::int64_t{basket.entries});
  into.members.emplace_back("fLast", std::int64_t{basket.last});
  if (basket.flag != 0 && basket.flag % 10 != 2 && basket.flag < 80 && basket.entries > 0) {
    const std::int32_t count = in_.i32();
    into.members.emplace_back("fEntryOffset", read_basic_array(in_, kInt, count, false));
    if (basket.flag > 40) read_basic_array(in_, kInt, in_.i32(), false);  // displacements
  }
  if (basket.flag == 1 || basket.flag > 10) {
    const std::int32_t last = basket.last;
    if (last < 0 || static_cast<std::size_t>(last) > in_.remaining())
      in_.fail("a basket buffer of " + std::to_string(last) + " bytes, more than the record holds");
    std::string buffer(reinterpret_cast<const char*>(in_.data() + in_.pos()),
                       static_cast<std::size_t>(last));
    in_.skip(static_cast<std::size_t>(last));
    into.members.emplace_back("fBuffer", std::move(buffer));
  }
}

StreamerInfos streamer_infos_of(const std::vector<ObjectPtr>& items) {
  StreamerInfos infos;
  for (const auto& item : items) {
    if (!item || item->class_name != "TStreamerInfo") continue;
    StreamerInfo info;
    info.class_name = item->text("fName");
    info.checksum = static_cast<std::uint32_t>(item->integer("fCheckSum"));
    info.class_version = static_cast<int>(item->integer("fClassVersion"));
    for (const auto& e : item->objects("fElements")) {
      if (!e) continue;
      StreamerElement element;
      element.kind = e->class_name;
      element.name = e->text("fName");
      element.title = e->text("fTitle");
      element.type = static_cast<int>(e->integer("fType"));
      element.array_length = static_cast<int>(e->integer("fArrayLength"));
      element.type_name = e->text("fTypeName");
      element.base_version = static_cast<int>(e->integer("fBaseVersion"));
      element.count_name = e->text("fCountName");
      info.elements.push_back(std::move(element));
    }
    infos.add(std::move(info));
  }
  return infos;
}

}  // namespace qel_root_subset
