#pragma once

#include <cstdint>

#include "ByteBuffer.h"
#include "LeafType.h"

namespace root_writer {

// `value` converted to a value of a `type` leaf as a C++ conversion would
// (other integers through a 64-bit signed one), as the bits a file stores: an
// integer's low bytes, a float's or double's pattern. Writers store them in
// their format's byte order.
template <typename T>
std::uint64_t leaf_bits(LeafType type, T value) {
  switch (type) {
    case LeafType::boolean:
      return value != T{} ? 1 : 0;
    case LeafType::char8:
    case LeafType::uchar8:
      return static_cast<std::uint8_t>(static_cast<std::int64_t>(value));
    case LeafType::short16:
    case LeafType::ushort16:
      return static_cast<std::uint16_t>(static_cast<std::int64_t>(value));
    case LeafType::int32:
    case LeafType::uint32:
      return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
    case LeafType::long64:
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    case LeafType::ulong64:
      return static_cast<std::uint64_t>(value);
    case LeafType::float32:
      return float_bits(static_cast<float>(value));
    case LeafType::double64:
      return double_bits(static_cast<double>(value));
  }
  return 0;
}

}  // namespace root_writer
