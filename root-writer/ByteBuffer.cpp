/*
 * Writes the variable-length strings and the byte counts that are known only once an object is
 * complete.
 */
#include "ByteBuffer.h"

#include <stdexcept>

namespace root_writer {

namespace {

constexpr std::uint32_t kByteCountFlag = 0x40000000;
constexpr std::size_t kMaxByteCount = 0x3FFFFFFE;

}  // namespace

void ByteBuffer::tstring(const std::string& s) {
  // 255 itself marks the long form, so a 255-character string already takes it.
  if (s.size() < 255) {
    u8(static_cast<std::uint8_t>(s.size()));
  } else {
    u8(255);
    u32(static_cast<std::uint32_t>(s.size()));
  }
  raw(s.data(), s.size());
}

void ByteBuffer::patch_u32(std::size_t pos, std::uint32_t v) {
  store_big_endian(bytes_.data() + pos, v, 4);
}

std::size_t ByteBuffer::begin_object(std::int16_t version) {
  const std::size_t pos = size();
  u32(0);
  i16(version);
  return pos;
}

void ByteBuffer::end_object(std::size_t count_pos) {
  // Leaves out the count word but includes the version: 4 bytes of content give 6.
  const std::size_t n = size() - count_pos - 4;
  if (n > kMaxByteCount) throw std::length_error("an object too large for its byte count");
  patch_u32(count_pos, kByteCountFlag | static_cast<std::uint32_t>(n));
}

}  // namespace root_writer
