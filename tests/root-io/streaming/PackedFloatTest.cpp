// Float16_t and Double32_t members take as many bytes as their comment says:
// the members after them are read from the right place.
#include "root-io/streaming/PackedFloat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"

namespace {

using namespace qel_root_subset;

constexpr int kDouble32 = 9, kFloat16 = 19;

struct PackedCase {
  const char* what;
  int type;
  const char* title;
  std::vector<std::uint8_t> bytes;
  bool is_number;
  double value;
};

// 1.5 is 0x3FC00000 as a float: exponent byte 0x7F, and the top 12 of its 23
// mantissa bits, 0x800; the sign is the bit above those kept.
const PackedCase kCases[] = {
    {"a Float16_t without a range", kFloat16, "Minimum value", {0x7F, 0x08, 0x00}, true, 1.5},
    {"a negative one", kFloat16, "", {0x7F, 0x28, 0x00}, true, -1.5},
    {"a Double32_t without a range: a float",
     kDouble32,
     "Maximum",
     {0x3F, 0xC0, 0x00, 0x00},
     true,
     1.5},
    {"a Float16_t with a range", kFloat16, "[0, 10, 12] energy", {0, 0, 0x08, 0}, false, 0},
    {"a Double32_t with a range", kDouble32, " [-2.71,10]", {0, 0, 0x08, 0}, false, 0},
};

TEST(PackedFloat, TakesTheBytesItsCommentSays) {
  for (const PackedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = c.bytes;
    bytes.push_back(0x5A);  // the next member
    const std::string where = "member";
    ByteCursor in(bytes.data(), bytes.size(), 0, where);
    const MemberValue value = read_packed_member(in, c.type, "fX", c.title);
    EXPECT_EQ(in.pos(), c.bytes.size());
    ASSERT_EQ(std::holds_alternative<double>(value), c.is_number);
    if (c.is_number) {
      EXPECT_EQ(std::get<double>(value), c.value);
    }
  }
}

TEST(PackedFloat, RefusesARangeOfAnotherForm) {
  for (const char* title : {"[pi, 2*pi]", "[10, 0]", "[0, 10"}) {
    SCOPED_TRACE(title);
    const std::vector<std::uint8_t> bytes(8, 0);
    const std::string where = "member";
    ByteCursor in(bytes.data(), bytes.size(), 0, where);
    try {
      read_packed_member(in, kDouble32, "fX", title);
      ADD_FAILURE() << "read";
    } catch (const RootFileError& e) {
      EXPECT_NE(
          std::string(e.what()).find("member 'fX' (Double32_t) has a range that cannot be read"),
          std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
