// The streamer elements of every class ROOT writes, each class's part with its
// own byte count and version, as real files lay them out: a class's members are
// read from the right bytes whatever the kinds of the elements before them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectBytes.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

using namespace qel_root_subset;

using testing_support::Bytes;

// One element class's part: its version and the bytes of the members it adds.
struct Part {
  const char* class_name;
  std::uint16_t version;
  std::vector<std::uint32_t> words;  // 4-byte members
  std::vector<std::string> texts;    // then string members
  std::size_t later_bytes = 0;       // then members of a newer version
};

struct ElementCase {
  const char* what;
  // From the outermost class to TStreamerElement itself.
  std::vector<Part> parts;
  const char* name;
  int type;
  const char* type_name;
  const char* count_name;  // "" when the element has none
  int base_version;        // 0 when the element has none
};

// Writes the element as a new object pointer of its outermost class. The
// TStreamerElement part is fType, fSize, fArrayLength, fArrayDim, fMaxIndex
// (version 1: a count and as many values; later: five values), fTypeName and,
// in version 3 only, a range of three doubles.
void write_element(Bytes& out, const ElementCase& c) {
  const std::size_t pointer = out.data.size();
  out.u32(0);
  out.u32(0xFFFFFFFF);
  for (const char* p = c.parts.front().class_name; *p != 0; ++p)
    out.u8(static_cast<std::uint8_t>(*p));
  out.u8(0);
  std::vector<std::size_t> starts;
  for (const Part& part : c.parts) starts.push_back(out.begin(part.version));
  const Part& element = c.parts.back();
  const std::size_t named = out.begin(1);
  out.u16(1), out.u32(0), out.u32(0x03000000);  // TObject
  out.text(c.name);
  out.text("a member");
  out.end(named);
  out.u32(static_cast<std::uint32_t>(c.type));
  out.u32(4), out.u32(0), out.u32(0);
  if (element.version == 1) {
    out.u32(2), out.u32(0), out.u32(0);
  } else {
    for (int i = 0; i < 5; ++i) out.u32(0);
  }
  out.text(c.type_name);
  if (element.version == 3) out.f64(0), out.f64(0), out.f64(0);
  for (std::size_t i = c.parts.size(); i-- > 0;) {
    for (std::uint32_t w : c.parts[i].words) out.u32(w);
    for (const std::string& t : c.parts[i].texts) out.text(t);
    for (std::size_t b = 0; b < c.parts[i].later_bytes; ++b) out.u8(0xAB);
    out.end(starts[i]);
  }
  out.end(pointer);
}

const ElementCase kCases[] = {
    {"a std::string member: three parts before the TNamed",
     {{"TStreamerSTLstring", 2, {}, {}},
      {"TStreamerSTL", 3, {365, 61}, {}},
      {"TStreamerElement", 4, {}, {}}},
     "fLabel",
     500,
     "string",
     "",
     0},
    {"a vector member",
     {{"TStreamerSTL", 3, {1, 61}, {}}, {"TStreamerElement", 4, {}, {}}},
     "fHits",
     500,
     "vector<Hit>",
     "",
     0},
    {"an old STL element over an old element part",
     {{"TStreamerSTL", 2, {1, 3}, {}}, {"TStreamerElement", 2, {}, {}}},
     "fList",
     500,
     "vector<int>",
     "",
     0},
    {"a loop over counted objects",
     {{"TStreamerLoop", 2, {1}, {"fN", "Track"}}, {"TStreamerElement", 4, {}, {}}},
     "fTracks",
     501,
     "Hit*",
     "fN",
     0},
    {"a counted array",
     {{"TStreamerBasicPointer", 2, {1}, {"fN", "Event"}}, {"TStreamerElement", 4, {}, {}}},
     "fE",
     48,
     "double*",
     "fN",
     0},
    {"a base class",
     {{"TStreamerBase", 3, {7}, {}}, {"TStreamerElement", 4, {}, {}}},
     "TAttLine",
     0,
     "BASE",
     "",
     7},
    {"a pointer to a class without a dictionary",
     {{"TStreamerObjectAnyPointer", 1, {}, {}}, {"TStreamerElement", 4, {}, {}}},
     "fCalib",
     69,
     "Calib*",
     "",
     0},
    {"an artificial member",
     {{"TStreamerArtificial", 1, {}, {}}, {"TStreamerElement", 4, {}, {}}},
     "fCache",
     0,
     "int",
     "",
     0},
    {"a range kept in the element part",
     {{"TStreamerBasicType", 2, {}, {}}, {"TStreamerElement", 3, {}, {}}},
     "fX",
     9,
     "Double32_t",
     "",
     0},
    {"a first element part's counted dimensions",
     {{"TStreamerBasicType", 2, {}, {}}, {"TStreamerElement", 1, {}, {}}},
     "fY",
     3,
     "int",
     "",
     0},
    {"members of newer versions in every part",
     {{"TStreamerBasicPointer", 9, {1}, {"fM", "Event"}, 12}, {"TStreamerElement", 9, {}, {}, 8}},
     "fZ",
     43,
     "int*",
     "fM",
     0},
};

TEST(StreamerElements, EachClassReadsItsPartsAndTheElementAfterItStillReads) {
  for (const ElementCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes;
    write_element(bytes, c);
    // A plain member after it: its bytes must start where the first one ends.
    const ElementCase after{
        "",      {{"TStreamerBasicType", 2, {}, {}}, {"TStreamerElement", 4, {}, {}}},
        "fNext", 3,
        "int",   "",
        0};
    write_element(bytes, after);
    const std::string where = "elements";
    ByteCursor in(bytes.data.data(), bytes.data.size(), 0, where);
    const StreamerInfos none;
    ObjectReader reader(in, none);
    const ObjectPtr first = reader.read_pointer();
    const ObjectPtr second = reader.read_pointer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(first->class_name, c.parts.front().class_name);
    EXPECT_EQ(first->version, c.parts.front().version);
    EXPECT_EQ(first->text("fName"), c.name);
    EXPECT_EQ(first->integer("fType"), c.type);
    EXPECT_EQ(first->text("fTypeName"), c.type_name);
    EXPECT_EQ(first->text("fCountName"), c.count_name);
    EXPECT_EQ(first->integer("fBaseVersion"), c.base_version);
    EXPECT_EQ(second->text("fName"), "fNext");
    EXPECT_EQ(second->integer("fType"), 3);
    EXPECT_EQ(second->text("fTypeName"), "int");
  }
}

TEST(StreamerElements, APartThatReadsPastItsByteCountIsRefused) {
  // A TStreamerBase part whose byte count ends before its fBaseVersion.
  ElementCase c{"",        {{"TStreamerBase", 3, {}, {}}, {"TStreamerElement", 4, {}, {}}},
                "TObject", 66,
                "BASE",    "",
                0};
  Bytes bytes;
  write_element(bytes, c);
  bytes.data.insert(bytes.data.end(), {0, 0, 0, 1});
  const std::string where = "elements";
  ByteCursor in(bytes.data.data(), bytes.data.size(), 0, where);
  const StreamerInfos none;
  ObjectReader reader(in, none);
  try {
    reader.read_pointer();
    FAIL() << "a part that reads past its byte count was read";
  } catch (const RootFileError& e) {
    EXPECT_NE(std::string(e.what()).find("TStreamerBase read 4 bytes beyond its byte count"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
