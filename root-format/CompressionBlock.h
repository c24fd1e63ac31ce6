#pragma once

#include <cstddef>
#include <string_view>

namespace root_format {

// A compressed record's stored bytes are one or more blocks, each
//   2 bytes  algorithm tag (kZlibTag, ...)
//   1 byte   method: the zlib method, or the major version of the library
//   3 bytes  c, the number of payload bytes after this header (little-endian)
//   3 bytes  u, the number of bytes the payload decompresses to (little-endian)
//   c bytes  payload
// and the blocks' u add up to the object's length.
inline constexpr std::size_t kBlockHeaderSize = 9;
inline constexpr std::size_t kBlockMethodAt = 2;
inline constexpr std::size_t kBlockCompressedSizeAt = 3;
inline constexpr std::size_t kBlockSizeAt = 6;
// The most either 3-byte size holds: no block decompresses to more.
inline constexpr std::size_t kLargestBlock = 0xFFFFFF;

inline constexpr std::string_view kZlibTag = "ZL";
inline constexpr std::string_view kXzTag = "XZ";
inline constexpr std::string_view kLz4Tag = "L4";
inline constexpr std::string_view kZstdTag = "ZS";
// ROOT's own old algorithm, which neither end of this project speaks.
inline constexpr std::string_view kOldRootTag = "CS";

// The method byte of a zlib block: deflate.
inline constexpr unsigned kZlibMethod = 8;
// An LZ4 payload starts with the XXH64 (seed 0, big-endian) of the LZ4 block after it.
inline constexpr std::size_t kLz4ChecksumSize = 8;

}  // namespace root_format
