#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qel_root_subset {

// Reads big-endian values from one record's bytes, checking every read against
// the end. Positions are offsets in the record (from its key header), which is
// what ROOT's object tags and byte counts count in; errors name the record, its
// file offset and the position of the bad byte in it.
class ByteCursor {
 public:
  // `data` holds `size` bytes of the record that begins at `file_offset`;
  // `where` names it ("run.root: tree 'T'").
  ByteCursor(const std::uint8_t* data, std::size_t size, std::uint64_t file_offset,
             const std::string& where)
      : data_(data), size_(size), file_offset_(file_offset), where_(&where) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - pos_; }
  const std::uint8_t* data() const { return data_; }
  const std::string& where() const { return *where_; }
  void seek(std::size_t pos) {
    if (pos > size_) fail("a position past the end of the record");
    pos_ = pos;
  }
  void skip(std::size_t n) { need(n), pos_ += n; }

  std::uint8_t u8() { return need(1), data_[pos_++]; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(big(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(big(4)); }
  std::uint64_t u64() { return big(8); }
  // An unsigned value of `n` bytes, 1 to 8.
  std::uint64_t unsigned_of(int n) { return big(n); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  float f32() {
    const std::uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double f64() {
    const std::uint64_t bits = u64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::uint32_t peek_u32() const {
    if (remaining() < 4) return 0;
    return static_cast<std::uint32_t>(data_[pos_]) << 24 |
           static_cast<std::uint32_t>(data_[pos_ + 1]) << 16 |
           static_cast<std::uint32_t>(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
  }
  // ROOT's TString: one length byte, or 255 and a 4-byte length, then the bytes.
  std::string tstring() {
    std::size_t length = u8();
    if (length == 255) length = u32();
    need(length);
    std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return text;
  }
  // A NUL-terminated string (class names in object headers).
  std::string cstring() {
    const void* end = std::memchr(data_ + pos_, 0, remaining());
    if (end == nullptr) fail("a class name without its terminating NUL");
    const std::size_t length = static_cast<const std::uint8_t*>(end) - (data_ + pos_);
    std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length + 1;
    return text;
  }

  // Throws RootFileError: "<where>: record at byte R, position P: <what>".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  void need(std::size_t n) const {
    if (n > remaining()) fail_short(n);
  }
  [[noreturn]] void fail_short(std::size_t n) const;
  std::uint64_t big(int n) {
    need(static_cast<std::size_t>(n));
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(n);
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t file_offset_;
  const std::string* where_;
};

}  // namespace qel_root_subset
