#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace root_writer {

enum class Algorithm { none = 0, zlib = 1, lzma = 2, lz4 = 4, zstd = 5 };

// A file's or branch's compression setting, stored as 100 * algorithm + level.
struct Compression {
  Algorithm algorithm = Algorithm::zlib;
  int level = 1;  // 1..9; 0 stores everything raw

  int setting() const;
  bool enabled() const { return algorithm != Algorithm::none && level > 0; }
};

// The algorithm called `name` (zlib, lzma, lz4, zstd, none); nullopt otherwise.
std::optional<Algorithm> algorithm_named(const std::string& name);
const char* algorithm_name(Algorithm algorithm);

// Compresses an object's bytes into ROOT's blocks: each block a 9-byte header
// (algorithm tag, method byte, little-endian 3-byte compressed and raw sizes)
// and its payload, blocks of at most 0xFFFFFF input bytes cut into nearly equal
// parts. Returns nullopt when the object is to be stored raw: compression
// disabled, an input under 11 bytes, or a block that does not come out strictly
// smaller than its input.
std::optional<std::vector<std::uint8_t>> compress_blocks(const std::uint8_t* data, std::size_t size,
                                                         const Compression& compression);

// Frees the encoders' state that compress_blocks() keeps for the calling
// thread (a worker calls it before it ends); the next call sets it up again.
void release_thread_compression_state();

}  // namespace root_writer
