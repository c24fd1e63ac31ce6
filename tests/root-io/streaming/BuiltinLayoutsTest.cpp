// Leaves of files that do not describe the leaf classes are read by the
// layouts every ROOT knows: their length, sign and counter are those written.
#include "root-io/streaming/BuiltinLayouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ObjectBytes.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

using namespace qel_root_subset;
using testing_support::Bytes;

struct LeafCase {
  const char* leaf_class;
  std::uint16_t version;
  std::vector<std::uint8_t> maximum;  // as stored: fMinimum is 0 of as many bytes
  bool described;
  double maximum_value = 7;
};

// A leaf "x[3]" of 3 unsigned values, written as a new object pointer, then
// a null pointer.
Bytes leaf_bytes(const LeafCase& c) {
  Bytes out;
  const std::size_t pointer = out.data.size();
  out.u32(0);
  out.u32(0xFFFFFFFF);
  for (const char* p = c.leaf_class; *p != 0; ++p) out.u8(static_cast<std::uint8_t>(*p));
  out.u8(0);
  const std::size_t leaf_class = out.begin(c.version);
  const std::size_t leaf = out.begin(2);
  const std::size_t named = out.begin(1);
  out.u16(1), out.u32(0), out.u32(0x03000000);  // TObject
  out.text("x");
  out.text("x[3]");
  out.end(named);
  out.u32(3), out.u32(4), out.u32(0);  // fLen, fLenType, fOffset
  out.u8(0), out.u8(1);                // fIsRange, fIsUnsigned
  out.u32(0);                          // fLeafCount
  out.end(leaf);
  for (std::size_t i = 0; i < c.maximum.size(); ++i) out.u8(0);
  for (const std::uint8_t b : c.maximum) out.u8(b);
  out.end(leaf_class);
  out.end(pointer);
  out.u32(0);
  return out;
}

TEST(BuiltinLayouts, ReadTheLeavesOfAFileWithoutTheirDescriptions) {
  const LeafCase cases[] = {
      {"TLeafB", 1, {0x07}, true},
      {"TLeafS", 1, {0x00, 0x07}, true},
      {"TLeafI", 1, {0x00, 0x00, 0x00, 0x07}, true},
      {"TLeafL", 1, {0, 0, 0, 0, 0, 0, 0, 0x07}, true},
      {"TLeafF", 1, {0x40, 0xE0, 0x00, 0x00}, true},
      {"TLeafD", 1, {0x40, 0x1C, 0, 0, 0, 0, 0, 0}, true},
      {"TLeafO", 1, {0x01}, true, 1},
      {"TLeafC", 1, {0x00, 0x00, 0x00, 0x07}, true},
      {"TLeafF16", 1, {0x81, 0x0C, 0x00}, true},
      {"TLeafD32", 1, {0x40, 0xE0, 0x00, 0x00}, true},
      // A version no ROOT wrote is skipped whole.
      {"TLeafI", 9, {0x00, 0x00, 0x00, 0x07}, false},
  };
  for (const LeafCase& c : cases) {
    SCOPED_TRACE(std::string(c.leaf_class) + " version " + std::to_string(c.version));
    const Bytes bytes = leaf_bytes(c);
    const std::string where = "leaf";
    ByteCursor in(bytes.data.data(), bytes.data.size(), 0, where);
    const StreamerInfos none;
    ObjectReader reader(in, none);
    const ObjectPtr leaf = reader.read_pointer();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(reader.read_pointer(), nullptr);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(leaf->opaque, !c.described);
    if (!c.described) continue;
    EXPECT_EQ(leaf->text("fName"), "x");
    EXPECT_EQ(leaf->integer("fLen"), 3);
    EXPECT_EQ(leaf->integer("fIsUnsigned"), 1);
    EXPECT_EQ(leaf->object("fLeafCount"), nullptr);
    const MemberValue* maximum = leaf->find("fMaximum");
    ASSERT_NE(maximum, nullptr);
    EXPECT_EQ(std::holds_alternative<double>(*maximum)
                  ? std::get<double>(*maximum)
                  : static_cast<double>(leaf->integer("fMaximum")),
              c.maximum_value);
  }
}

}  // namespace
