/*
 * Checks decompress_record against records built here with the real zlib, xz, LZ4 and zstd
 * encoders. The *_payload helpers compress sample data, block() puts the 9-byte header in front,
 * and concat() joins blocks into a record, which decompress() or error_of() hands to the decoder.
 * The tests cover round trips, records of several blocks, parallel use, refusals with the wording
 * of their messages, and inverted payload bytes. A last test decodes the StreamerInfo record of
 * real ROOT files, so that the block layout assumed here is also held against files this code did
 * not write.
 */
#include "root-io/bytes/Decompression.h"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lzma.h>
#include <xxhash.h>
#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "RealFiles.h"
#include "root-io/bytes/RootFileError.h"

namespace {

using qel_root_subset::decompress_record;
using qel_root_subset::RootFileError;
using Bytes = std::vector<std::uint8_t>;

// Passed as the description of the record; expect_errors demands that each message begins with
// exactly this text and ": ".
const std::string kWhere = "run.root: basket 3 of branch 'Energy' at byte 40960";

// Bytes that compress, but not to nothing: words of a small vocabulary picked by
// a linear congruential sequence, with a few numbers in between.
Bytes sample_data(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"Energy ", "Theta ", "Phi ", "Flange ", "Ge ", "\n"};
  Bytes data;
  data.reserve(size);
  std::uint32_t state = seed;
  while (data.size() < size) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every run and a
    // failure can be repeated.
    state = state * 1664525u + 1013904223u;
    // The word is picked from the upper bits because the low bits of such a sequence repeat after
    // very short periods.
    const char* word = kWords[(state >> 16) % 6];
    for (const char* c = word; *c && data.size() < size; ++c)
      data.push_back(static_cast<std::uint8_t>(*c));
    // The word may just have filled the data, so the size is checked again; without this the
    // result could be one byte longer than asked.
    if (data.size() < size) data.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return data;
}

// A block: its 9-byte header (sizes little-endian) and its payload.
Bytes block(const char* tag, std::uint8_t method, const Bytes& payload,
            std::size_t decompressed_size) {
  // Neither tag, method nor size is checked against the payload, which lets the error tests
  // declare something untrue. Sizes are stored in three bytes, low byte first: 3000 is 0x0BB8 and
  // becomes B8 0B 00. Anything above 16777215 would lose its upper bits.
  const std::size_t c = payload.size();
  Bytes out = {static_cast<std::uint8_t>(tag[0]),
               static_cast<std::uint8_t>(tag[1]),
               method,
               static_cast<std::uint8_t>(c),
               static_cast<std::uint8_t>(c >> 8),
               static_cast<std::uint8_t>(c >> 16),
               static_cast<std::uint8_t>(decompressed_size),
               static_cast<std::uint8_t>(decompressed_size >> 8),
               static_cast<std::uint8_t>(decompressed_size >> 16)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes zlib_payload(const Bytes& data, int level) {
  // compress2 reads size as the room available and overwrites it with the bytes written, which the
  // resize below then cuts to.
  uLongf size = compressBound(data.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), level), Z_OK);
  out.resize(size);
  return out;
}

Bytes xz_payload(const Bytes& data) {
  Bytes out(lzma_stream_buffer_bound(data.size()));
  // This is the position in the output: the encoder starts writing there and advances it, so it
  // must begin at 0 and ends as the payload's length.
  std::size_t size = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, data.data(), data.size(),
                                    out.data(), &size, out.size()),
            LZMA_OK);
  out.resize(size);
  return out;
}

// The XXH64 of the LZ4 block, big-endian, then the block.
Bytes lz4_payload(const Bytes& data) {
  // The first 8 bytes are left free for the checksum, which can only be computed once the
  // compressed bytes behind them exist.
  Bytes out(8 + LZ4_compressBound(static_cast<int>(data.size())));
  const int size = LZ4_compress_default(
      reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data() + 8),
      static_cast<int>(data.size()), static_cast<int>(out.size() - 8));
  EXPECT_GT(size, 0);
  out.resize(8 + static_cast<std::size_t>(size));
  // The hash covers the compressed bytes, not the data they decode to, so it has to be taken after
  // the resize has dropped the unused room.
  const std::uint64_t checksum = XXH64(out.data() + 8, out.size() - 8, 0);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(checksum >> (56 - 8 * i));
  return out;
}

// Puts back the XXH64 in front of an LZ4 block that was changed.
void reseal_lz4(Bytes& stored) {
  // In a complete block the LZ4 data starts at 17: 9 bytes of block header, then 8 of checksum,
  // which are rewritten at 9 to 16.
  const std::uint64_t checksum = XXH64(stored.data() + 17, stored.size() - 17, 0);
  for (int i = 0; i < 8; ++i) stored[9 + i] = static_cast<std::uint8_t>(checksum >> (56 - 8 * i));
}

Bytes zstd_payload(const Bytes& data, bool with_checksum) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 10);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, with_checksum ? 1 : 0);
  Bytes out(ZSTD_compressBound(data.size()));
  // The result is either a length or an error code, so it is tested with ZSTD_isError before it
  // can serve as a size.
  const std::size_t size =
      ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(size);
  return out;
}

// Compresses data into one complete block of a given algorithm.
struct Encoder {
  const char* name;
  std::function<Bytes(const Bytes&)> encode;
};

// The tests that loop over this table cover a new algorithm as soon as it is added here. The name
// "zstd" is more than a label: the test that inverts each byte compares against it to leave out
// the frames without a checksum.
const Encoder kEncoders[] = {
    {"zlib level 1", [](const Bytes& d) { return block("ZL", 8, zlib_payload(d, 1), d.size()); }},
    {"zlib level 6", [](const Bytes& d) { return block("ZL", 8, zlib_payload(d, 6), d.size()); }},
    {"xz", [](const Bytes& d) { return block("XZ", 0, xz_payload(d), d.size()); }},
    {"lz4", [](const Bytes& d) { return block("L4", 1, lz4_payload(d), d.size()); }},
    {"zstd", [](const Bytes& d) { return block("ZS", 1, zstd_payload(d, false), d.size()); }},
    {"zstd with checksum",
     [](const Bytes& d) { return block("ZS", 1, zstd_payload(d, true), d.size()); }},
};

Bytes decompress(const Bytes& stored, std::size_t object_length) {
  // The output has exactly the object's length, and a RootFileError passes through to the caller.
  Bytes out(object_length);
  decompress_record(stored.data(), stored.size(), out.data(), object_length, kWhere);
  return out;
}

// The what() of the RootFileError that decompressing throws; empty when none.
std::string error_of(const Bytes& stored, std::size_t object_length) {
  try {
    // Only RootFileError is caught. Another exception type escapes and fails the test, so the
    // error cases also check which type is thrown.
    decompress(stored, object_length);
  } catch (const RootFileError& e) {
    return e.what();
  }
  return "";
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(Decompression, RoundTripsEachAlgorithm) {
  const Bytes data = sample_data(20000, 7);
  for (const Encoder& encoder : kEncoders) {
    SCOPED_TRACE(encoder.name);
    const Bytes stored = encoder.encode(data);
    // The stored size includes the block header. Being smaller than the data shows that the
    // encoder really compressed it.
    ASSERT_LT(stored.size(), data.size());
    EXPECT_EQ(decompress(stored, data.size()), data);
  }
}

TEST(Decompression, ConcatenatesBlocksOfDifferentAlgorithms) {
  const Bytes first = sample_data(3000, 1);
  const Bytes second = sample_data(5000, 2);
  const Bytes third = sample_data(700, 3);
  const Bytes fourth = sample_data(1200, 4);
  const Bytes object = concat({first, second, third, fourth});
  // The object is 3000 + 5000 + 700 + 1200 = 9900 bytes long. The first record splits it into
  // blocks of 3000 and 6900, the second into the four parts, so each block must be written right
  // where the one before it ended.
  const struct {
    const char* name;
    Bytes stored;
  } cases[] = {
      {"zlib then zstd",
       concat({block("ZL", 8, zlib_payload(first, 6), first.size()),
               block("ZS", 1, zstd_payload(concat({second, third, fourth}), false),
                     object.size() - first.size())})},
      {"zlib, xz, lz4, zstd", concat({block("ZL", 8, zlib_payload(first, 1), first.size()),
                                      block("XZ", 0, xz_payload(second), second.size()),
                                      block("L4", 1, lz4_payload(third), third.size()),
                                      block("ZS", 1, zstd_payload(fourth, true), fourth.size())})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decompress(c.stored, object.size()), object);
  }
}

TEST(Decompression, DecompressesFromSeveralThreadsAtOnce) {
  const Bytes data = sample_data(4000, 11);
  Bytes stored;
  // One block per encoder, each holding the same 4000 bytes, so every round runs all the decoders
  // in turn. The matching object below is the data repeated as often.
  for (const Encoder& encoder : kEncoders) stored = concat({stored, encoder.encode(data)});
  Bytes object;
  for (std::size_t i = 0; i < std::size(kEncoders); ++i) object = concat({object, data});

  // Each thread counts in its own element, so no lock is needed; stored and object are only read.
  // The element type must stay one with separate storage per element, which vector<bool> does not
  // have.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round)
        if (decompress(stored, object.size()) != object) ++mismatches[t];
    });
  // The counts may be read only after all threads have been joined.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// A stored record, the object length to ask for, and pieces of text that must all occur in the
// message, in no particular order. The object length is given apart from the record so that the
// two can disagree.
struct ErrorCase {
  const char* name;
  Bytes stored;
  std::size_t object_length;
  std::vector<std::string> message_parts;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = error_of(c.stored, c.object_length);
    // A fatal assertion here leaves expect_errors, so the cases after one that raised no error are
    // not run.
    ASSERT_FALSE(message.empty()) << "no error";
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(message.rfind(kWhere + ": ", 0), 0u) << message;
    for (const std::string& part : c.message_parts)
      EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
  }
}

TEST(Decompression, RefusesBlocksThatDoNotFitTheRecord) {
  const Bytes data = sample_data(2000, 5);
  const Bytes zl = block("ZL", 8, zlib_payload(data, 6), data.size());
  // The payload's length without the block header, as the messages give it.
  const std::size_t c = zl.size() - 9;
  const std::string n = std::to_string(data.size());
  // Where a case needs the decoder to look for another block, the object length is raised by 10:
  // with the plain length the object would be complete after the first block, and the 4 bytes left
  // over would count as trailing bytes instead of a second header.
  expect_errors({
      {"header cut short",
       Bytes(zl.begin(), zl.begin() + 5),
       data.size(),
       {"stored byte 0", "cut short", "5 of its 9"}},
      {"second header cut short",
       concat({zl, Bytes{'Z', 'L', 8, 1}}),
       data.size() + 10,
       {"stored byte " + std::to_string(zl.size()), "cut short", "4 of its 9"}},
      {"payload past the end",
       Bytes(zl.begin(), zl.end() - 1),
       data.size(),
       {"payload of " + std::to_string(c) + " bytes runs past the end",
        std::to_string(c - 1) + " bytes follow"}},
      {"trailing bytes",
       concat({zl, Bytes(3, 0)}),
       data.size(),
       {"end at stored byte " + std::to_string(zl.size()) + " of " + std::to_string(zl.size() + 3),
        "3 trailing bytes"}},
      {"block larger than the object",
       zl,
       data.size() - 1,
       {"declares " + n + " decompressed bytes", "only " + std::to_string(data.size() - 1)}},
      {"blocks shorter than the object",
       zl,
       data.size() + 10,
       {"after 1 compression block(s) that decode to " + n,
        "object is " + std::to_string(data.size() + 10) + " bytes long"}},
      {"nothing stored", Bytes{}, 5, {"after 0 compression block(s)", "object is 5 bytes"}},
      {"block of no bytes", block("ZL", 8, Bytes{}, 0), 5, {"declares no decompressed bytes"}},
  });
}

TEST(Decompression, RefusesUnknownAndUnsupportedAlgorithms) {
  const Bytes data = sample_data(1000, 6);
  const Bytes zlib = zlib_payload(data, 6);
  // Payloads and sizes are valid for the algorithm they were made with, so the tag or the method
  // byte is the only thing left to refuse. The unprintable tag is expected in the message as
  // escaped text, not as raw bytes.
  expect_errors({
      {"unknown tag",
       block("QQ", 8, zlib, data.size()),
       data.size(),
       {"tag \"QQ\"", "unknown compression algorithm"}},
      {"unprintable tag",
       block("\x01\xE9", 8, zlib, data.size()),
       data.size(),
       {"tag \"\\x01\\xE9\"", "unknown compression algorithm"}},
      {"old ROOT algorithm",
       block("CS", 8, zlib, data.size()),
       data.size(),
       {"ROOT's old own algorithm (CS), which this reader does not support"}},
      {"lz4 of another version",
       block("L4", 2, lz4_payload(data), data.size()),
       data.size(),
       {"LZ4 block with method byte 2", "only 1"}},
      {"zlib of another method",
       block("ZL", 9, zlib, data.size()),
       data.size(),
       {"zlib block with method byte 9"}},
      {"xz of another method",
       block("XZ", 1, xz_payload(data), data.size()),
       data.size(),
       {"xz block with method byte 1"}},
      {"zstd of another version",
       block("ZS", 2, zstd_payload(data, false), data.size()),
       data.size(),
       {"zstd block with method byte 2"}},
  });
}

TEST(Decompression, RefusesPayloadsThatDecodeToAnotherSize) {
  const Bytes data = sample_data(3000, 8);
  const std::size_t n = data.size();
  // With 3000 bytes of data the two texts are "more than the declared 2999" and "decodes to 2999
  // bytes, not the declared 3000". The object length always equals the declared size, so that the
  // payload is what disagrees and not the sum of the blocks.
  const std::string more = "more than the declared " + std::to_string(n - 1);
  const std::string fewer =
      "decodes to " + std::to_string(n - 1) + " bytes, not the declared " + std::to_string(n);
  const Bytes shorter(data.begin(), data.end() - 1);
  // One byte too many: the declared size is one short of what the payload holds.
  // One byte too few: the payload holds one byte less than declared.
  expect_errors({
      {"zlib, too many", block("ZL", 8, zlib_payload(data, 6), n - 1), n - 1, {more}},
      {"zlib, too few", block("ZL", 8, zlib_payload(shorter, 6), n), n, {fewer}},
      {"xz, too many", block("XZ", 0, xz_payload(data), n - 1), n - 1, {more}},
      {"xz, too few", block("XZ", 0, xz_payload(shorter), n), n, {fewer}},
      {"lz4, too many",
       block("L4", 1, lz4_payload(data), n - 1),
       n - 1,
       {"LZ4 block is corrupt or decodes to " + more}},
      {"lz4, too few", block("L4", 1, lz4_payload(shorter), n), n, {"LZ4 block " + fewer}},
      {"zstd, too many", block("ZS", 1, zstd_payload(data, false), n - 1), n - 1, {"zstd: "}},
      {"zstd, too few", block("ZS", 1, zstd_payload(shorter, false), n), n, {fewer}},
  });
}

TEST(Decompression, RefusesExtraBytesAfterAStreamInsideItsBlock) {
  const Bytes data = sample_data(1500, 9);
  // These bytes are counted in the block's payload size, so header and record lengths agree and
  // only the decoder can notice that its stream ended early. Bytes after the last block are a
  // different error, tested above.
  const Bytes extra = {0, 0, 0, 0};
  expect_errors({
      {"zlib",
       block("ZL", 8, concat({zlib_payload(data, 6), extra}), data.size()),
       data.size(),
       {"zlib stream ends 4 bytes before its block"}},
      {"xz",
       block("XZ", 0, concat({xz_payload(data), extra}), data.size()),
       data.size(),
       {"xz stream ends 4 bytes before its block"}},
      {"zstd",
       block("ZS", 1, concat({zstd_payload(data, false), extra}), data.size()),
       data.size(),
       {"zstd: "}},
  });
}

TEST(Decompression, RefusesLz4BlocksWhoseChecksumDoesNotMatch) {
  const Bytes data = sample_data(2500, 10);
  Bytes stored = block("L4", 1, lz4_payload(data), data.size());
  std::uint64_t stored_checksum = 0;
  // Reads the checksum back from bytes 9 to 16, most significant byte first, to quote it in the
  // expected message.
  for (int i = 0; i < 8; ++i) stored_checksum = stored_checksum << 8 | stored[9 + i];
  // The changed byte must lie at 17 or later, within the LZ4 data, or the computed checksum would
  // stay the same; the assertion below makes sure that it did change.
  stored[stored.size() / 2] ^= 0x10;
  const std::uint64_t computed = XXH64(stored.data() + 17, stored.size() - 17, 0);
  ASSERT_NE(computed, stored_checksum);
  // The text takes 54 characters with both numbers padded to 16 digits, plus the terminating null.
  char expected[80];
  std::snprintf(expected, sizeof expected, "stored 0x%016llx, computed 0x%016llx",
                static_cast<unsigned long long>(stored_checksum),
                static_cast<unsigned long long>(computed));

  // A block whose checksum matches but whose LZ4 data points before the start of
  // the output: its first sequence claims a match although nothing was written yet.
  Bytes forged = block("L4", 1, lz4_payload(data), data.size());
  forged[17] = 0x0F;  // no literals, the longest match at once
  // Without a matching checksum the block would be refused for the mismatch, and its broken LZ4
  // data would never reach the decoder.
  reseal_lz4(forged);

  expect_errors({
      {"flipped byte", stored, data.size(), {"LZ4 checksum mismatch", expected}},
      {"checksum cut short",
       block("L4", 1, Bytes{1, 2, 3}, 10),
       10,
       {"LZ4 payload of 3 bytes is too short for its 8-byte checksum"}},
      {"corrupt block with a good checksum", forged, data.size(), {"LZ4 block is corrupt"}},
  });
}

// Every byte of each payload in turn is inverted: each must be refused. zlib's
// Adler-32, xz's CRC32 and header checks, the LZ4 XXH64 and zstd's content
// checksum catch what the decoders themselves do not.
TEST(Decompression, RefusesEveryFlippedByteOfCheckedPayloads) {
  const Bytes data = sample_data(1200, 12);
  for (const Encoder& encoder : kEncoders) {
    // The comparison is with the whole name, so "zstd with checksum" is still tested.
    if (std::string(encoder.name) == "zstd") continue;  // has no checksum: see below
    SCOPED_TRACE(encoder.name);
    const Bytes stored = encoder.encode(data);
    int accepted = 0;
    // Starts behind the 9-byte block header, as only the payload is covered by the checks.
    for (std::size_t i = 9; i < stored.size(); ++i) {
      Bytes flipped = stored;
      flipped[i] ^= 0xFF;
      if (error_of(flipped, data.size()).empty()) {
        ++accepted;
        // This failure does not stop the loop, so one run lists every position that was accepted.
        ADD_FAILURE() << "flipped byte " << i << " of " << stored.size() << " accepted";
      }
    }
    EXPECT_EQ(accepted, 0);
  }
}

// ROOT writes zstd frames without a content checksum. A flipped byte in the frame
// header or a block header is refused, and so is one that breaks the entropy
// coding; but one inside literals can decode, without any error, to different
// bytes of the same size, which no reader can notice. What must hold is that
// every flip either throws a RootFileError or decodes within the output.
TEST(Decompression, SurvivesFlippedBytesOfZstdFramesWithoutChecksum) {
  const Bytes data = sample_data(1200, 13);
  const Bytes stored = block("ZS", 1, zstd_payload(data, false), data.size());
  // Bytes 9 to 12 are the magic number that opens a zstd frame; without it the frame must be
  // refused in each case.
  for (std::size_t i = 9; i < 13; ++i) {
    SCOPED_TRACE("magic byte " + std::to_string(i - 9));
    Bytes flipped = stored;
    flipped[i] ^= 0xFF;
    EXPECT_NE(error_of(flipped, data.size()).find("zstd: "), std::string::npos);
  }
  // Written beyond the object's bytes would show here.
  const std::uint8_t kGuard = 0xA5;
  int refused = 0;
  for (std::size_t i = 9; i < stored.size(); ++i) {
    Bytes flipped = stored;
    flipped[i] ^= 0xFF;
    // The buffer is 16 bytes longer than the object, while the decoder is told only the object's
    // length. That is why decompress_record is called directly here: decompress() has no room for
    // guard bytes.
    Bytes out(data.size() + 16, kGuard);
    try {
      decompress_record(flipped.data(), flipped.size(), out.data(), data.size(), kWhere);
    } catch (const RootFileError&) {
      // Any other exception would leave the loop and fail the test.
      ++refused;
    }
    // Checked after a refusal too, since a decoder may already have written part of the output
    // before it finds the error.
    EXPECT_EQ(Bytes(out.begin() + data.size(), out.end()), Bytes(16, kGuard)) << "byte " << i;
  }
  EXPECT_GT(refused, 0);
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // This does not stop the caller: a file that cannot be opened comes back as empty bytes, and the
  // size check in the test then ends it.
  EXPECT_TRUE(in) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t big_endian_32(const Bytes& bytes, std::size_t at) {
  // Each byte is widened to 32 bits unsigned before it is shifted, so a first byte of 0x80 or more
  // does not run into the sign of an int. at() throws when the position is beyond the data.
  return std::uint32_t{bytes.at(at)} << 24 | std::uint32_t{bytes.at(at + 1)} << 16 |
         std::uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}

// The StreamerInfo record of real files: a TList whose byte count word covers
// all of the decompressed object after it, and its class version 5.
TEST(Decompression, DecompressesTheStreamerInfoOfRealFiles) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const struct {
    const char* file;
    const char* tag;
  } cases[] = {
      {"uproot-sample-6.20.04-zlib.root", "ZL"},
      {"uproot-sample-6.20.04-lzma.root", "XZ"},
      {"uproot-sample-6.20.04-lz4.root", "L4"},
      {"uproot-HZZ-zstd.root", "ZS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = read_file(std::string(ROOT_FILES_DIR) + "/" + c.file);
    // The two header fields read next occupy bytes 37 to 44.
    ASSERT_GT(file.size(), 45u);
    // Position and length of the StreamerInfo record, at the places they have in a ROOT file
    // header with 4-byte file positions.
    const std::uint32_t seek_info = big_endian_32(file, 37);
    const std::uint32_t nbytes_info = big_endian_32(file, 41);
    ASSERT_LE(std::size_t{seek_info} + nbytes_info, file.size());
    // The record opens with its key: the total length at 0, the object's uncompressed length at 6
    // and the key's own length, two bytes, at 14. The compressed blocks follow the key, so they
    // take up nbytes - key_length bytes.
    const std::uint32_t nbytes = big_endian_32(file, seek_info);
    const std::uint32_t object_length = big_endian_32(file, seek_info + 6);
    const std::size_t key_length =
        std::size_t{file.at(seek_info + 14)} << 8 | file.at(seek_info + 15);
    ASSERT_EQ(nbytes, nbytes_info);
    // ROOT stores an object that was not compressed at its full length and without block headers,
    // so there would be no tag to look at.
    ASSERT_GT(object_length, nbytes - key_length) << "stored uncompressed";
    const std::size_t start = seek_info + key_length;
    ASSERT_EQ(std::string(file.begin() + start, file.begin() + start + 2), c.tag);

    Bytes object(object_length);
    decompress_record(file.data() + start, nbytes - key_length, object.data(), object_length,
                      c.file);
    // The top bits mark the word as a byte count, and the count leaves out its own 4 bytes: an
    // object of 1000 bytes starts with 0x40000000 | 996, that is 0x400003E4. A wrong length or
    // wrong first bytes would both show here.
    EXPECT_EQ(big_endian_32(object, 0), 0x40000000u | (object_length - 4));
    EXPECT_EQ(std::uint32_t{object.at(4)} << 8 | object.at(5), 5u);
  }
}

}  // namespace
