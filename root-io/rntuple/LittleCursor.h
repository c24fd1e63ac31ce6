#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace qel_root_subset::rntuple {

// Reads the little-endian values, strings and frames of one decompressed
// RNTuple envelope, checking every read against the end of the frame being
// read. Errors name the envelope (`where`, which says where it is stored) and
// the position of the bad byte in it.
class LittleCursor {
 public:
  LittleCursor(const std::uint8_t* data, std::size_t size, const std::string& where)
      : data_(data), end_(size), where_(&where) {}

  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  const std::string& where() const { return *where_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(little(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(little(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(little(4)); }
  std::uint64_t u64() { return little(8); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  double f64() {
    const std::uint64_t bits = u64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void skip(std::size_t n) { need(n), pos_ += n; }
  // A u32 length, then that many bytes.
  std::string string() {
    const std::size_t length = u32();
    need(length);
    std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return text;
  }

  // A frame: its items are read inside [pos, end); leave() goes on after it,
  // skipping whatever newer writers appended to it.
  struct Frame {
    std::size_t end = 0;
    std::size_t outer_end = 0;
    std::uint32_t items = 0;  // of a list frame
  };
  // Enters a record frame (`list` false) or a list frame, whose size must fit
  // what is left of the enclosing one; a list's item count must fit its size
  // at `min_item` bytes each, so that no count is believed before its bytes.
  Frame enter(bool list, std::size_t min_item = 1) {
    const std::size_t start = pos_;
    const std::int64_t size = i64();
    if (list != (size < 0))
      fail(std::string("a ") + (list ? "list" : "record") + " frame was expected here");
    const std::uint64_t bytes =
        size < 0 ? 0 - static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(size);
    const std::size_t preamble = list ? 12 : 8;
    if (bytes < preamble || bytes > end_ - start)
      fail("a frame of " + std::to_string(bytes) + " bytes where " + std::to_string(end_ - start) +
           " are left");
    Frame frame;
    frame.end = start + static_cast<std::size_t>(bytes);
    frame.outer_end = end_;
    end_ = frame.end;
    if (list) {
      frame.items = u32();
      if (min_item > 0 && frame.items > remaining() / min_item)
        fail("a list of " + std::to_string(frame.items) + " items in " +
             std::to_string(remaining()) + " bytes");
    }
    return frame;
  }
  void leave(const Frame& frame) {
    pos_ = frame.end;
    end_ = frame.outer_end;
  }

  // Throws RootFileError: "<where>, position P: <what>: the file is damaged".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  void need(std::size_t n) const {
    if (n > remaining()) fail("the frame ends " + std::to_string(n - remaining()) + " bytes early");
  }
  std::uint64_t little(int n) {
    need(static_cast<std::size_t>(n));
    std::uint64_t value = 0;
    for (int i = n - 1; i >= 0; --i) value = value << 8 | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(n);
    return value;
  }

  const std::uint8_t* data_;
  std::size_t end_;
  std::size_t pos_ = 0;
  const std::string* where_;
};

}  // namespace qel_root_subset::rntuple
