// Pages of each column encoding decoded to values, against pages and values
// worked out by hand from the format's description: byte-split and zigzag
// integers, bits with unused high bits set, truncated and quantised floats,
// half precision; and an integer too wide for its field refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "root-io/rntuple/Descriptor.h"
#include "root-io/rntuple/PageDecode.h"

namespace {

using namespace qel_root_subset::rntuple;

Column column(std::uint16_t type, std::uint16_t bits, double min = 0, double max = 0) {
  Column c;
  c.type = type;
  c.bits = bits;
  c.min = min;
  c.max = max;
  return c;
}

template <typename T>
std::vector<T> decode(const Column& c, const std::vector<std::uint8_t>& page, std::size_t n,
                      char letter, std::string* problem = nullptr) {
  std::vector<T> values(n);
  const std::string said =
      decode_page(c, page.data(), n, letter, reinterpret_cast<std::uint8_t*>(values.data()));
  if (problem != nullptr) *problem = said;
  return values;
}

TEST(PageDecode, SplitZigzagIntegersAsTheFormatsExampleGivesThem) {
  // Seven 16-bit elements, byte planes 0 and 1: 0, 1, -1, 2^14, -2^14, max, min.
  const std::vector<std::uint8_t> page = {0x00, 0x02, 0x01, 0x00, 0xff, 0xfe, 0xff,
                                          0x00, 0x00, 0x00, 0x80, 0x7f, 0xff, 0xff};
  EXPECT_EQ(decode<std::int16_t>(column(kSplitInt16, 16), page, 7, 'S'),
            (std::vector<std::int16_t>{0, 1, -1, 16384, -16384, 32767, -32768}));
  // The same bytes as unsigned split values: no zigzag.
  EXPECT_EQ(decode<std::uint16_t>(column(kSplitUInt16, 16), page, 7, 's'),
            (std::vector<std::uint16_t>{0, 2, 1, 0x8000, 0x7fff, 0xfffe, 0xffff}));
  // Plain signed columns are two's complement, little-endian, unsplit.
  EXPECT_EQ(decode<std::int16_t>(column(kInt16, 16), {0xfe, 0xff, 0x05, 0x00}, 2, 'S'),
            (std::vector<std::int16_t>{-2, 5}));
  // Read into a wider field, the values keep their sign.
  EXPECT_EQ(decode<long long>(column(kSplitInt16, 16), page, 7, 'L'),
            (std::vector<long long>{0, 1, -1, 16384, -16384, 32767, -32768}));
}

TEST(PageDecode, BitsBeyondTheLastElementAreIgnored) {
  // 1 0 0 1 0 0 1 0 | 0 1, with the last byte's six high bits not zero.
  // Bool_t values are one byte each, 0 or 1.
  EXPECT_EQ(decode<std::uint8_t>(column(kBit, 1), {0x49, 0x4a}, 10, 'O'),
            (std::vector<std::uint8_t>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST(PageDecode, TruncatedQuantisedAndHalfFloats) {
  // 1.23456789f is 0x3f9e0652; its top 10 bits read back as 1.0, its top 16 as 1.234375.
  // Two 10-bit elements, 0x0fe and 0x0ff (1.5), packed least significant bit first.
  const std::vector<std::uint8_t> ten = {0xfe, 0xfc, 0x03};
  EXPECT_EQ(decode<float>(column(kReal32Trunc, 10), ten, 2, 'F'),
            (std::vector<float>{1.0f, 1.5f}));
  EXPECT_EQ(decode<float>(column(kReal32Trunc, 16), {0x9e, 0x3f}, 1, 'F'),
            (std::vector<float>{1.234375f}));
  // Quantised to 2 bits over [-2, 3]: q 0, 1, 2, 3 are -2, -2 + 5/3, -2 + 10/3, 3.
  EXPECT_EQ(decode<double>(column(kReal32Quant, 2, -2, 3), {0xe4}, 4, 'D'),
            (std::vector<double>{-2.0, -2.0 + 5.0 / 3, -2.0 + 10.0 / 3, 3.0}));
  // Half precision: 1.0, -2.0, 65504 (the largest), infinity.
  const std::vector<std::uint8_t> half = {0x00, 0x3c, 0x00, 0xc0, 0xff, 0x7b, 0x00, 0x7c};
  EXPECT_EQ(decode<float>(column(kReal16, 16), half, 4, 'F'),
            (std::vector<float>{1.0f, -2.0f, 65504.0f, std::numeric_limits<float>::infinity()}));
  // A split float: the bytes of 9.9f (0x411e6666) and 8.8f (0x410ccccd) by planes.
  EXPECT_EQ(decode<float>(column(kSplitReal32, 32),
                          {0x66, 0xcd, 0x66, 0xcc, 0x1e, 0x0c, 0x41, 0x41}, 2, 'F'),
            (std::vector<float>{9.9f, 8.8f}));
}

TEST(PageDecode, AnIntegerBeyondItsFieldsTypeIsRefused) {
  std::string problem;
  decode<std::int16_t>(column(kInt32, 32), {0x00, 0x80, 0x00, 0x00}, 1, 'S', &problem);
  EXPECT_EQ(problem, "value 32768 does not fit the field's type");
  decode<std::uint32_t>(column(kInt32, 32), {0xff, 0xff, 0xff, 0xff}, 1, 'i', &problem);
  EXPECT_EQ(problem, "value -1 does not fit the field's type");
}

TEST(PageDecode, ColumnsAreReadOnlyAsTypesTheyCanHold) {
  EXPECT_TRUE(column_fits(column(kSplitInt32, 32), 'I'));
  EXPECT_TRUE(column_fits(column(kBit, 1), 'O'));
  EXPECT_FALSE(column_fits(column(kSplitInt32, 16), 'I'));   // a width its type has not
  EXPECT_FALSE(column_fits(column(kSplitReal32, 32), 'I'));  // a float into an integer
  EXPECT_FALSE(column_fits(column(kInt32, 32), 'F'));        // an integer into a float
  EXPECT_FALSE(column_fits(column(kIndex64, 64), 'L'));      // offsets of a collection
  EXPECT_FALSE(column_fits(column(kReal32Trunc, 9), 'F'));   // fewer bits than 10
  EXPECT_TRUE(column_fits(column(kReal32Quant, 1, 0, 1), 'D'));
  EXPECT_FALSE(column_fits(column(0x40, 32), 'I'));  // a type this reader does not know
}

}  // namespace
