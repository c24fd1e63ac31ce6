#pragma once

#include <cstdint>

namespace root_format {

// A key, directory or free-segments record whose version is above
// kLargeOffset holds its file pointers in 8 bytes, not 4: a writer adds
// kLargeOffset to the record's own version when a pointer passes 2 GiB.
inline constexpr std::int16_t kLargeOffset = 1000;
inline constexpr bool has_large_offsets(int version) {
  return version > kLargeOffset;
}

// Likewise the file header, by kLargeFileVersion added to ROOT's version.
inline constexpr std::int32_t kLargeFileVersion = 1000000;
inline constexpr bool is_large_file_version(std::int64_t version) {
  return version >= kLargeFileVersion;
}

// The versions of the records ROOT writes.
inline constexpr std::int16_t kKeyVersion = 4;
inline constexpr std::int16_t kDirectoryVersion = 5;
inline constexpr std::int16_t kUuidVersion = 1;

}  // namespace root_format
