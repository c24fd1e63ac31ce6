/*
 * Builds the bytes that precede a basket's data, its key and then the basket header, and reports
 * the record's sizes in the placement; the data itself is not in the returned buffer.
 */
#include "BasketRecord.h"

#include <algorithm>

namespace root_writer {

namespace {

constexpr std::int16_t kBasketKeyVersion = 1004;
constexpr std::int16_t kBasketVersion = 3;
// 2 + 4 × 4 + 1: the version, four 32-bit fields and the last byte written after the key.
constexpr std::size_t kBasketHeaderBytes = 19;

}  // namespace

ByteBuffer basket_header(const Basket& basket, const std::string& branch_name,
                         const std::string& tree_name, std::int32_t basket_size,
                         std::uint32_t datime, std::uint64_t seek, std::uint64_t directory,
                         BasketPlacement& placement) {
  const std::size_t stored = basket.compressed ? basket.compressed->size() : basket.data.size();
  KeyHeader key;
  key.version = kBasketKeyVersion;
  key.objlen = static_cast<std::int32_t>(basket.data.size());
  key.datime = datime;
  key.cycle = static_cast<std::int16_t>(basket.index);
  key.seek_key = seek;
  key.seek_pdir = directory;
  key.class_name = "TBasket";
  key.name = branch_name;
  key.title = tree_name;
  key.extra_length = kBasketHeaderBytes;
  const auto key_length = static_cast<std::int32_t>(key.length());
  key.nbytes = key_length + static_cast<std::int32_t>(stored);

  ByteBuffer out;
  key.write(out);
  // Counts uncompressed bytes, unlike nbytes: with an 80-byte key length and 1000 data bytes
  // stored as 400, nbytes is 480 but last is 1080.
  const std::int32_t last = key_length + key.objlen;  // fLast: just after the entry data
  out.i16(kBasketVersion);
  out.i32(std::max(basket_size, last));  // fBufferSize
  out.i32(basket.value_bytes);           // fNevBufSize: bytes per entry
  out.i32(basket.entries);               // fNevBuf
  out.i32(last);
  out.u8(0);  // the header alone: no offsets, no buffer copy
  placement = {seek, key.nbytes, key_length, key.objlen};
  return out;
}

}  // namespace root_writer
