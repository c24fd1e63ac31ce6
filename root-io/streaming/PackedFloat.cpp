#include "root-io/streaming/PackedFloat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "root-io/bytes/ByteCursor.h"

namespace qel_root_subset {

namespace {

constexpr int kFloat16 = 19;
// The mantissa bits a Float16_t without a range keeps.
constexpr int kFloat16Bits = 12;

// Whether `title` starts with a range "[min, max]" or "[min, max, bits]"
// of two numbers, min below max; `malformed` when it starts with '[' but is
// not such a range.
bool has_range(const std::string& title, bool& malformed) {
  malformed = false;
  const std::size_t open = title.find_first_not_of(" \t");
  if (open == std::string::npos || title[open] != '[') return false;
  const std::size_t close = title.find(']', open);
  malformed = true;
  if (close == std::string::npos) return false;
  const std::string inside = title.substr(open + 1, close - open - 1);
  const char* p = inside.c_str();
  char* end = nullptr;
  const double low = std::strtod(p, &end);
  if (end == p || *end != ',') return false;
  p = end + 1;
  const double high = std::strtod(p, &end);
  if (end == p || (*end != ',' && *end != '\0') || !(low < high)) return false;
  malformed = false;
  return true;
}

// A float of which only the top bits of the mantissa were kept.
double unpack_float(std::uint8_t exponent, std::uint16_t mantissa, int bits) {
  const std::uint32_t kept = mantissa & ((1u << (bits + 1)) - 1);
  const std::uint32_t word = std::uint32_t{exponent} << 23 | kept << (23 - bits);
  float value;
  std::memcpy(&value, &word, sizeof value);
  return (mantissa & (1u << (bits + 1))) != 0 ? -double{value} : double{value};
}

}  // namespace

MemberValue read_packed_member(ByteCursor& in, int type, const std::string& name,
                               const std::string& title) {
  const char* type_name = type == kFloat16 ? "Float16_t" : "Double32_t";
  bool malformed = false;
  if (has_range(title, malformed)) {
    in.skip(4);
    return std::monostate{};
  }
  if (malformed)
    in.fail("member '" + name + "' (" + type_name + ") has a range that cannot be read ('" + title +
            "')");
  if (type != kFloat16) return double{in.f32()};
  const std::uint8_t exponent = in.u8();
  const std::uint16_t mantissa = in.u16();
  return unpack_float(exponent, mantissa, kFloat16Bits);
}

}  // namespace qel_root_subset
