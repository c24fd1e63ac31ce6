#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace root_writer {

// Writes `v` big-endian into the `n` bytes at `out`.
inline void store_big_endian(std::uint8_t* out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) out[i] = static_cast<std::uint8_t>(v);
}

// The bits of `v`, which a file stores big-endian like an integer.
inline std::uint32_t float_bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
inline std::uint64_t double_bits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits;
}

// A growing buffer of big-endian values, as every number in a ROOT file is
// stored. Positions are offsets from the buffer's start; a record's buffer
// starts with room for its key header so that positions count from the
// record's first byte, which is what object tags and byte counts refer to.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(std::size_t reserved_prefix) : bytes_(reserved_prefix, 0) {}

  std::size_t size() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void f32(float v) { u32(float_bits(v)); }
  void f64(double v) { u64(double_bits(v)); }
  void raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  // A ROOT string: one length byte, or 255 and a 4-byte length from 255 on.
  void tstring(const std::string& s);
  // A NUL-terminated C string (class names in object pointers).
  void cstring(const std::string& s) { raw(s.c_str(), s.size() + 1); }

  // Overwrites 4 bytes at `pos` with `v`.
  void patch_u32(std::size_t pos, std::uint32_t v);

  // Starts an object with a byte count and `version`; returns the position of
  // the count word for end_object.
  std::size_t begin_object(std::int16_t version);
  // Sets the byte count begun at `count_pos` to the bytes written since.
  void end_object(std::size_t count_pos);

 private:
  void put(std::uint64_t v, int n) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + static_cast<std::size_t>(n));
    store_big_endian(bytes_.data() + at, v, n);
  }

  std::vector<std::uint8_t> bytes_;
};

// Bytes a ROOT string of `length` characters takes.
inline std::size_t tstring_size(std::size_t length) {
  return length < 255 ? 1 + length : 5 + length;
}

}  // namespace root_writer
