/*
 * Turns the stored pages of RNTuple columns into arrays of field values. read_page fetches a
 * page's bytes, checks them, unpacks them when they are compressed and passes them to decode_page,
 * which picks the output type from the field's letter and runs decode_as on it. The small helpers
 * above decode_as classify column types and rebuild single elements from bytes or bits. decode_as
 * does not check that column and letter go together, so the pair must have passed column_fits
 * first. Integers out of range come back as a message, which read_page turns into a RootFileError.
 */
#include "root-io/rntuple/PageDecode.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "root-io/bytes/Decompression.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/rntuple/Envelope.h"
#include "root-io/rntuple/FlatFields.h"

// Pages hold little-endian elements back to back, except that the split
// column types store the elements' first bytes, then their second bytes and
// so on (so that compression finds runs), signed split integers zigzag-coded
// (small magnitudes near 0) and bit-packed types a stream of fixed-width
// fields, least significant bit first.

namespace qel_root_subset::rntuple {

namespace {

// The bit width each column type is written with; 0 for a type of a range of
// widths (truncated and quantised floats) or one that holds no flat value.
int fixed_bits(std::uint16_t type) {
  // decode_as divides this width by 8 to get an integer element's bytes, and column_fits takes 0
  // as a refusal, so a type added here becomes readable at once.
  switch (type) {
    case kBit:
      return 1;
    case kChar:
    case kInt8:
    case kUInt8:
      return 8;
    case kInt16:
    case kUInt16:
    case kSplitInt16:
    case kSplitUInt16:
    case kReal16:
      return 16;
    case kInt32:
    case kUInt32:
    case kSplitInt32:
    case kSplitUInt32:
    case kReal32:
    case kSplitReal32:
      return 32;
    case kInt64:
    case kUInt64:
    case kSplitInt64:
    case kSplitUInt64:
    case kReal64:
    case kSplitReal64:
      return 64;
    default:
      return 0;
  }
}

bool is_real(std::uint16_t type) {
  return type == kReal16 || type == kReal32 || type == kReal64 || type == kSplitReal32 ||
         type == kSplitReal64 || type == kReal32Trunc || type == kReal32Quant;
}

bool is_split(std::uint16_t type) {
  // A range test on the codes: the split types must stay consecutive, with no other type between
  // these two.
  return type >= kSplitInt16 && type <= kSplitReal64;
}

// kChar counts as signed, so its byte 0xFF decodes to -1, which an unsigned field refuses.
bool is_signed(std::uint16_t type) {
  return type == kChar || type == kInt8 || type == kInt16 || type == kInt32 || type == kInt64 ||
         type == kSplitInt16 || type == kSplitInt32 || type == kSplitInt64;
}

// Element i's bytes as an unsigned value of `width` bytes.
std::uint64_t raw_element(const std::uint8_t* page, std::size_t n, std::size_t i, int width,
                          bool split) {
  std::uint64_t value = 0;
  // Starting from the highest byte gives the same value on any machine. With n = 3 and width 2,
  // element 1 is page[1] and page[4] when split, page[2] and page[3] when not; n must therefore be
  // the page's whole element count.
  for (int b = width - 1; b >= 0; --b) {
    const auto ub = static_cast<std::size_t>(b);
    value =
        value << 8 | (split ? page[ub * n + i] : page[i * static_cast<std::size_t>(width) + ub]);
  }
  return value;
}

// `value` of `width` bytes read as two's complement.
std::int64_t sign_extend(std::uint64_t value, int width) {
  if (width == 8) return static_cast<std::int64_t>(value);
  // Moves the sign bit up to bit 63, from where the arithmetic right shift copies it down: 0xFE of
  // width 1 is shifted by 56 and comes back as -2.
  const int shift = 64 - 8 * width;
  return static_cast<std::int64_t>(value << shift) >> shift;
}

float half_to_float(std::uint16_t h) {
  const int sign = h >> 15 & 1;
  const int exponent = h >> 10 & 0x1f;
  const int mantissa = h & 0x3ff;
  float value;
  if (exponent == 0) {
    // Zero and the subnormals have no implicit leading bit, so the mantissa counts steps of 2^-24.
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? std::numeric_limits<float>::infinity()
                          : std::numeric_limits<float>::quiet_NaN();
  } else {
    // The implicit leading bit is the 1024: 0x3C00 has exponent 15 and mantissa 0, which gives
    // 1024 * 2^-10 = 1.
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  return sign != 0 ? -value : value;
}

// Bits k .. k+width-1 of the page's bit stream.
std::uint32_t stream_bits(const std::uint8_t* page, std::uint64_t k, int width) {
  std::uint64_t value = 0;
  // Takes what is left of the current byte in each round. For k = 10 and width 10, byte 1 gives
  // its upper 6 bits, then byte 2 its lower 4, placed from bit 6 on.
  for (int got = 0; got < width;) {
    const std::uint64_t byte = k / 8;
    const int at = static_cast<int>(k % 8);
    const int take = std::min(8 - at, width - got);
    value |= static_cast<std::uint64_t>(page[byte] >> at & ((1u << take) - 1)) << got;
    got += take;
    k += static_cast<std::uint64_t>(take);
  }
  return static_cast<std::uint32_t>(value);
}

// Floating outputs take the real column types, the others bits and integers. Returns "" when all n
// elements are written; on a message, the elements before the bad one are already in `out`.
template <typename Out>
std::string decode_as(const Column& column, const std::uint8_t* page, std::size_t n, Out* out) {
  const std::uint16_t type = column.type;
  if constexpr (std::is_floating_point_v<Out>) {
    switch (type) {
      case kReal16:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = static_cast<Out>(
              half_to_float(static_cast<std::uint16_t>(raw_element(page, n, i, 2, false))));
        return "";
      case kReal32:
      case kSplitReal32:
        for (std::size_t i = 0; i < n; ++i) {
          const auto bits =
              static_cast<std::uint32_t>(raw_element(page, n, i, 4, type == kSplitReal32));
          float value;
          std::memcpy(&value, &bits, 4);
          out[i] = static_cast<Out>(value);
        }
        return "";
      case kReal64:
      case kSplitReal64:
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint64_t bits = raw_element(page, n, i, 8, type == kSplitReal64);
          double value;
          std::memcpy(&value, &bits, 8);
          out[i] = static_cast<Out>(value);
        }
        return "";
      case kReal32Trunc:
        for (std::size_t i = 0; i < n; ++i) {
          // The stored bits are the top ones of a 32-bit float, and the shift puts zeros for the
          // dropped ones: 0x3FC0 of 16 bits becomes 0x3FC00000, which is 1.5. column_fits admits
          // 10 to 31 bits, so the shift stays between 1 and 22.
          const std::uint32_t bits = stream_bits(page, i * column.bits, column.bits)
                                     << (32 - column.bits);
          float value;
          std::memcpy(&value, &bits, 4);
          out[i] = static_cast<Out>(value);
        }
        return "";
      default: {  // kReal32Quant: an integer step of the column's range
        // The largest integer stands for the column's maximum: with 8 bits there are 255 steps,
        // and in a range of 0 to 10 the integer 51 reads as 2. One bit gives 1 step, so the
        // divisor is not 0.
        const double steps = std::ldexp(1.0, column.bits) - 1;
        for (std::size_t i = 0; i < n; ++i) {
          const double q = stream_bits(page, i * column.bits, column.bits);
          const double value = column.min + q * (column.max - column.min) / steps;
          // Rounding in the line above can pass the maximum by a little.
          out[i] = static_cast<Out>(std::min(value, column.max));
        }
        return "";
      }
    }
  } else {
    if (type == kBit) {
      // Eight elements share a byte: element 10 is bit 2 of byte 1.
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Out>(page[i / 8] >> (i % 8) & 1);
      return "";
    }
    const int width = fixed_bits(type) / 8;
    const bool split = is_split(type);
    const bool zigzag = split && is_signed(type);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t u = raw_element(page, n, i, width, split);
      if constexpr (std::is_same_v<Out, bool>) {
        // Any nonzero integer is true, so a bool needs no range check.
        out[i] = u != 0;
        continue;
      } else {
        if (is_signed(type)) {
          // Zigzag keeps the sign in bit 0: u = 3 gives 1 ^ -1 = -2, and u = 4 gives 2 ^ 0 = 2.
          const std::int64_t v =
              zigzag ? static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1)
                     : sign_extend(u, width);
          // The upper bound is compared unsigned because the largest uint64 does not fit an int64;
          // v > 0 keeps negative values out of that cast. An int16 field refuses 40000, an
          // unsigned one -1.
          if (v < static_cast<std::int64_t>(std::numeric_limits<Out>::min()) ||
              (v > 0 && static_cast<std::uint64_t>(v) >
                            static_cast<std::uint64_t>(std::numeric_limits<Out>::max())))
            return "value " + std::to_string(v) + " does not fit the field's type";
          out[i] = static_cast<Out>(v);
        } else {
          if (u > static_cast<std::uint64_t>(std::numeric_limits<Out>::max()))
            return "value " + std::to_string(u) + " does not fit the field's type";
          out[i] = static_cast<Out>(u);
        }
      }
    }
    return "";
  }
}

}  // namespace

bool column_fits(const Column& column, char letter) {
  const bool real_field = letter == 'F' || letter == 'D';
  if (column.type == kReal32Trunc) return real_field && column.bits >= 10 && column.bits <= 31;
  // The comparison of the bounds also refuses a NaN, and 32 bits is the most stream_bits can
  // return.
  if (column.type == kReal32Quant)
    return real_field && column.bits >= 1 && column.bits <= 32 && column.min <= column.max;
  const int bits = fixed_bits(column.type);
  // decode_as takes the element width from the type but page_bytes from the column's own `bits`;
  // were they to differ, decoding would run past the page or misplace elements.
  if (bits == 0 || bits != column.bits) return false;
  return real_field == is_real(column.type);
}

std::uint64_t page_bytes(const Column& column, std::uint64_t elements) {
  // Rounds up to whole bytes: 3 elements of 10 bits are 30 bits, and 37 / 8 gives 4 bytes.
  return (elements * column.bits + 7) / 8;
}

std::string decode_page(const Column& column, const std::uint8_t* page, std::size_t elements,
                        char letter, std::uint8_t* out) {
  // A letter not listed is decoded like 'D', so `out` then needs 8 bytes for each element.
  switch (letter) {
    case 'O':
      return decode_as(column, page, elements, reinterpret_cast<bool*>(out));
    case 'B':
      return decode_as(column, page, elements, reinterpret_cast<signed char*>(out));
    case 'b':
      return decode_as(column, page, elements, out);
    case 'S':
      return decode_as(column, page, elements, reinterpret_cast<std::int16_t*>(out));
    case 's':
      return decode_as(column, page, elements, reinterpret_cast<std::uint16_t*>(out));
    case 'I':
      return decode_as(column, page, elements, reinterpret_cast<std::int32_t*>(out));
    case 'i':
      return decode_as(column, page, elements, reinterpret_cast<std::uint32_t*>(out));
    case 'L':
      return decode_as(column, page, elements, reinterpret_cast<std::int64_t*>(out));
    case 'l':
      return decode_as(column, page, elements, reinterpret_cast<std::uint64_t*>(out));
    case 'F':
      return decode_as(column, page, elements, reinterpret_cast<float*>(out));
    default:
      return decode_as(column, page, elements, reinterpret_cast<double*>(out));
  }
}

std::vector<std::uint8_t> read_page(const FileBytes& file, const Piece& piece, char letter,
                                    std::size_t value_size, const std::string& where) {
  const Page& page = piece.page;
  const std::string what = where + ": page at byte " + std::to_string(page.offset);
  const std::uint64_t length = page_bytes(piece.column, page.elements);
  // The checksum follows the page's bytes and is not counted in page.size.
  const std::uint64_t stored = page.size + (page.checksum ? 8 : 0);
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (page.offset > file.size() || stored > file.size() - page.offset)
    throw RootFileError(what + ": its " + std::to_string(stored) +
                        " bytes pass the end of the file (" + std::to_string(file.size()) +
                        " bytes): the file is damaged or cut short");
  std::vector<std::uint8_t> bytes;
  file.read(page.offset, static_cast<std::size_t>(stored), bytes, what);
  if (page.checksum) {
    std::uint64_t sum = 0;
    // The sum is stored little-endian and covers the bytes as stored, so it is compared before
    // anything is decompressed.
    for (int i = 7; i >= 0; --i) sum = sum << 8 | bytes[page.size + static_cast<std::size_t>(i)];
    if (sum != xxh3(bytes.data(), static_cast<std::size_t>(page.size)))
      throw RootFileError(what + ": its checksum does not match its bytes: the file is damaged");
  }
  std::vector<std::uint8_t> raw;
  const std::uint8_t* elements = bytes.data();
  // A page is stored uncompressed exactly when its size equals its unpacked length; `elements`
  // then still points into `bytes`, which must live until decoding ends.
  if (page.size != length) {
    // Cuts off the checksum, which is no part of the compressed data.
    bytes.resize(static_cast<std::size_t>(page.size));
    check_compressed_sizes(bytes.data(), bytes.size(), static_cast<std::size_t>(length), what);
    decompress_record(bytes.data(), bytes.size(), raw, static_cast<std::size_t>(length), what);
    elements = raw.data();
  }
  // decode_page writes through a pointer of the letter's type, so value_size must be that type's
  // size.
  std::vector<std::uint8_t> values(static_cast<std::size_t>(page.elements) * value_size);
  const std::string problem =
      decode_page(piece.column, elements, page.elements, letter, values.data());
  if (!problem.empty()) throw RootFileError(what + ": " + problem);
  return values;
}

}  // namespace qel_root_subset::rntuple
