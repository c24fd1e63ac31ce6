#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

// Big-endian bytes with byte counts filled in when an object's part ends.
class Bytes {
 public:
  void u8(std::uint8_t v) { data.push_back(v); }
  void u16(std::uint16_t v) { u8(static_cast<std::uint8_t>(v >> 8)), u8(v & 0xFF); }
  void u32(std::uint32_t v) { u16(static_cast<std::uint16_t>(v >> 16)), u16(v & 0xFFFF); }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(static_cast<std::uint32_t>(bits >> 32)), u32(bits & 0xFFFFFFFF);
  }
  void text(const std::string& s) {
    u8(static_cast<std::uint8_t>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
  }
  // A byte count to fill in, then the version; returns where the count is.
  std::size_t begin(std::uint16_t version) {
    const std::size_t at = data.size();
    u32(0), u16(version);
    return at;
  }
  void end(std::size_t at) {
    const auto n = static_cast<std::uint32_t>(data.size() - at - 4) | 0x40000000u;
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
  }
  std::vector<std::uint8_t> data;
};

}  // namespace testing_support
