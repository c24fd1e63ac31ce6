// The compression blocks the writer makes, decoded with the compression
// libraries themselves: the 9-byte headers, an object cut into nearly equal
// blocks past 0xFFFFFF bytes, LZ4's checksum, and objects left raw when they
// would not come out strictly smaller.
#include <gtest/gtest.h>
#include <lz4.h>
#include <lzma.h>
#include <xxhash.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Compression.h"

namespace {

using root_writer::Algorithm;
using root_writer::Compression;

// Least significant byte first: 0A 01 00 gives 10 + 256 = 266. Three bytes reach at most 0xFFFFFF,
// which is why a larger object needs several blocks.
std::size_t little_24(const std::uint8_t* p) {
  return p[0] | static_cast<std::size_t>(p[1]) << 8 | static_cast<std::size_t>(p[2]) << 16;
}

// Decodes one block payload with its own library; empty on failure.
std::vector<std::uint8_t> decode(Algorithm algorithm, const std::uint8_t* payload, std::size_t size,
                                 std::size_t raw_size) {
  // The buffer has exactly the size the header claims, so a payload that would decode to more
  // fails instead of growing it.
  std::vector<std::uint8_t> out(raw_size);
  switch (algorithm) {
    case Algorithm::zlib: {
      uLongf n = static_cast<uLongf>(raw_size);
      // n goes in as the room in the buffer and comes back as the bytes written, so a stream that
      // ends early is caught by comparing it with raw_size.
      if (uncompress(out.data(), &n, payload, static_cast<uLong>(size)) != Z_OK || n != raw_size)
        return {};
      return out;
    }
    case Algorithm::lzma: {
      std::uint64_t limit = UINT64_MAX;
      std::size_t in_pos = 0, out_pos = 0;
      // Both positions are checked: out_pos shows that the whole object came out, in_pos that no
      // stray bytes follow the stream inside the block.
      if (lzma_stream_buffer_decode(&limit, 0, nullptr, payload, &in_pos, size, out.data(),
                                    &out_pos, raw_size) != LZMA_OK ||
          out_pos != raw_size || in_pos != size)
        return {};
      return out;
    }
    case Algorithm::lz4: {
      std::uint64_t stored = 0;
      // The checksum is stored most significant byte first, unlike the sizes in the block header.
      // It covers the compressed bytes after it, not the decoded ones, so it can be checked before
      // decompressing.
      for (int i = 0; i < 8; ++i) stored = stored << 8 | payload[i];
      if (stored != XXH64(payload + 8, size - 8, 0)) return {};
      const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(payload + 8),
                                        reinterpret_cast<char*>(out.data()),
                                        static_cast<int>(size - 8), static_cast<int>(raw_size));
      if (n != static_cast<int>(raw_size)) return {};
      return out;
    }
    case Algorithm::zstd: {
      // On failure ZSTD_decompress returns an error code as a very large size_t, so this one
      // comparison catches both errors and a wrong length.
      if (ZSTD_decompress(out.data(), raw_size, payload, size) != raw_size) return {};
      return out;
    }
    case Algorithm::none:
      break;
  }
  return {};
}

// What the first three header bytes must be for an algorithm: two tag letters, then a method byte.
struct Format {
  Algorithm algorithm;
  const char* tag;
  std::uint8_t method;
};

const Format kFormats[] = {{Algorithm::zlib, "ZL", 8},
                           {Algorithm::lzma, "XZ", 0},
                           {Algorithm::lz4, "L4", 1},
                           {Algorithm::zstd, "ZS", 1}};

// Walks the blocks, checking each header and decoding each payload; returns
// the decoded object and the raw size of each block.
std::vector<std::uint8_t> decode_blocks(const Format& f, const std::vector<std::uint8_t>& blocks,
                                        std::vector<std::size_t>& block_sizes) {
  std::vector<std::uint8_t> object;
  std::size_t at = 0;
  while (at < blocks.size()) {
    // The checks here are EXPECT, since gtest's ASSERT macros can only return from a function that
    // returns void.
    EXPECT_GE(blocks.size() - at, 9u);
    const std::uint8_t* h = blocks.data() + at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 2), f.tag);
    EXPECT_EQ(h[2], f.method);
    const std::size_t stored = little_24(h + 3);
    const std::size_t raw = little_24(h + 6);
    EXPECT_LE(at + 9 + stored, blocks.size());
    // The expectation above records a failure but does not stop the walk; without this break,
    // decode would read past the end of the blocks.
    if (at + 9 + stored > blocks.size()) break;
    const auto part = decode(f.algorithm, h + 9, stored, raw);
    // A payload that fails to decode comes back empty, so it shows up here as a size mismatch.
    EXPECT_EQ(part.size(), raw) << "block at " << at << " does not decode";
    object.insert(object.end(), part.begin(), part.end());
    block_sizes.push_back(raw);
    at += 9 + stored;
  }
  return object;
}

// Text-like bytes that every algorithm shrinks.
std::vector<std::uint8_t> compressible(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // 7 and 11 share no factor, so the index goes through all 11 characters (0, 7, 3, 10, ...) and
  // then repeats. That short period is what makes the bytes easy to compress.
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>("0123456789 "[i * 7 % 11]);
  return bytes;
}

TEST(CompressionBlocks, SmallObjectIsOneBlockThatDecodesToItself) {
  const auto object = compressible(32000);
  for (const Format& f : kFormats) {
    for (int level : {1, 5, 9}) {
      SCOPED_TRACE(std::string(f.tag) + " level " + std::to_string(level));
      const auto blocks = root_writer::compress_blocks(object.data(), object.size(),
                                                       Compression{f.algorithm, level});
      ASSERT_TRUE(blocks.has_value());
      EXPECT_LT(blocks->size(), object.size());
      std::vector<std::size_t> sizes;
      EXPECT_EQ(decode_blocks(f, *blocks, sizes), object);
      EXPECT_EQ(sizes.size(), 1u);
    }
  }
}

TEST(CompressionBlocks, ObjectPast16MiBIsCutIntoNearlyEqualBlocks) {
  // Two full blocks hold 33554430 bytes, 10 too few. Nearly equal thirds of 33554440 are two
  // blocks of 11184813 bytes and one of 11184814, not two full blocks and a 10-byte rest.
  const std::size_t n = 2 * 0xFFFFFFu + 10;  // three blocks
  const auto object = compressible(n);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.tag);
    const auto blocks =
        root_writer::compress_blocks(object.data(), object.size(), Compression{f.algorithm, 1});
    ASSERT_TRUE(blocks.has_value());
    std::vector<std::size_t> sizes;
    EXPECT_TRUE(decode_blocks(f, *blocks, sizes) == object);
    ASSERT_EQ(sizes.size(), 3u);
    for (std::size_t s : sizes) {
      EXPECT_LE(s, 0xFFFFFFu);
      // The sizes are unsigned, so the smaller is taken from the larger; the other order would
      // wrap to a huge number.
      EXPECT_LE(sizes.front() > s ? sizes.front() - s : s - sizes.front(), 1u);
    }
  }
}

TEST(CompressionBlocks, ObjectStaysRawUnlessItShrinks) {
  // The fixed seed gives the same noise in each run, so the outcome does not vary.
  std::mt19937_64 random(5);
  std::vector<std::uint8_t> noise(5000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  const auto tiny = compressible(10);
  const auto text = compressible(5000);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.tag);
    const Compression c{f.algorithm, 1};
    EXPECT_FALSE(root_writer::compress_blocks(noise.data(), noise.size(), c).has_value());
    // With a 9-byte header, a 10-byte object could only come out smaller with an empty payload, so
    // it must stay raw however regular it is.
    EXPECT_FALSE(root_writer::compress_blocks(tiny.data(), tiny.size(), c).has_value());
    // Level 0 turns compression off even for text that would shrink well.
    EXPECT_FALSE(
        root_writer::compress_blocks(text.data(), text.size(), Compression{f.algorithm, 0}));
  }
  EXPECT_FALSE(
      root_writer::compress_blocks(text.data(), text.size(), Compression{Algorithm::none, 1}));
}

TEST(CompressionBlocks, SettingIsAHundredTimesTheAlgorithmPlusTheLevel) {
  struct Expected {
    const char* name;
    int level;
    int setting;
  };
  // lzma at level 4 is 2 * 100 + 4 = 204. "none" gives 0 whatever the level, while zlib at level 0
  // still keeps its 100.
  const Expected cases[] = {{"zlib", 1, 101}, {"lzma", 4, 204}, {"lz4", 4, 404},
                            {"zstd", 5, 505}, {"none", 3, 0},   {"zlib", 0, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto algorithm = root_writer::algorithm_named(c.name);
    ASSERT_TRUE(algorithm.has_value());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Compression{*algorithm, c.level}.setting()), c.setting);
  }
  EXPECT_FALSE(root_writer::algorithm_named("gzip").has_value());
}

}  // namespace
