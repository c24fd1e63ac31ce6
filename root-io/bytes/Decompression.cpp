/*
 * Turns a record's stored compression blocks into the object's bytes, or throws with the place of
 * the damage. Both decompress_record forms run decompress_blocks, which checks each header against
 * the stored bytes and object bytes still left, asks its callback for an output address and passes
 * a Block to decode_block. That finds the decoder by tag in kDecoders, and each decoder accepts
 * only output of exactly the declared size. check_compressed_sizes walks the same headers without
 * decoding, so a caller can run it before allocating. Running out of memory surfaces as
 * std::bad_alloc, apart from errors that blame the file.
 */
#include "root-io/bytes/Decompression.h"

#include <lz4.h>
#include <lzma.h>
#include <xxhash.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>

#include "root-format/CompressionBlock.h"
#include "root-format/RowLookup.h"
#include "root-io/bytes/RootFileError.h"

// A record's stored bytes are one or more compression blocks, each a 9-byte
// header (root-format/CompressionBlock.h) and its payload. Each payload is
// decoded by its library straight into its place in the output.

namespace qel_root_subset {

using root_format::find_row;

namespace {

using root_format::kBlockCompressedSizeAt;
using root_format::kBlockHeaderSize;
using root_format::kBlockMethodAt;
using root_format::kBlockSizeAt;
using root_format::kLz4ChecksumSize;
// An xz stream whose header asks for more memory than this to decode is refused
// rather than allocated for: ROOT's highest level needs about 65 MiB.
constexpr std::uint64_t kXzMemoryLimit = 512ull << 20;

// One block as its header describes it.
struct Block {
  // Used only to say in messages where the block begins.
  std::size_t offset;  // of its header within the stored bytes
  // Has no terminating NUL, so any string_view of it must be given the length 2.
  char tag[2];
  std::uint8_t method;
  const std::uint8_t* payload;
  std::size_t compressed_size;
  // Null until the header's sizes have been checked; from then on it has room for `size` bytes.
  std::uint8_t* out;
  std::size_t size;  // decompressed
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw RootFileError(where + ": " + what);
}

[[noreturn]] void fail(const std::string& where, const Block& block, const std::string& what) {
  fail(where, "compression block at stored byte " + std::to_string(block.offset) + ": " + what);
}

// Each byte is widened before its shift. Bytes 0x10 0x27 0x00 give 0x10 + 0x2700 = 10000.
std::size_t little_endian_24(const std::uint8_t* p) {
  return std::size_t{p[0]} | std::size_t{p[1]} << 8 | std::size_t{p[2]} << 16;
}

// Each step moves the earlier bytes up by eight bits, so the first byte ends as the highest. It is
// the opposite order to the sizes in a block header.
std::uint64_t big_endian_64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | p[i];
  return value;
}

std::string hex64(std::uint64_t value) {
  // Room for "0x", 16 digits and the terminating NUL.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The tag as it can be read in a message: printable bytes as they are, others in hex.
std::string printable_tag(const char tag[2]) {
  std::string text = "\"";
  for (int i = 0; i < 2; ++i) {
    const auto byte = static_cast<unsigned char>(tag[i]);
    // Quotes and backslashes are escaped too, so that the quoted tag in a message can be read in
    // only one way.
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      // Four characters, such as \x0A, and the NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text + "\"";
}

// Runs before the decoder, so a payload of another method is reported as such and not as corrupt
// data.
void check_method(const std::string& where, const Block& block, const char* algorithm,
                  std::uint8_t expected) {
  if (block.method != expected)
    fail(where, block,
         std::string(algorithm) + " block with method byte " + std::to_string(block.method) +
             ", where this reader knows only " + std::to_string(expected));
}

void inflate_zlib(const std::string& where, const Block& block) {
  // Zeroed, so zlib sees null allocator hooks and uses its own allocation.
  z_stream stream{};
  const int started = inflateInit(&stream);
  // zlib's own state and window: no memory for them says nothing of the file.
  if (started == Z_MEM_ERROR) throw std::bad_alloc();
  if (started != Z_OK) fail(where, block, "zlib: cannot start inflating");
  // Ends the stream on every way out, a throw included.
  struct End {
    // Created only after inflateInit succeeded, so inflateEnd is never given a stream that was not
    // started.
    z_stream& stream;
    ~End() { inflateEnd(&stream); }
  } end{stream};
  // The cast only satisfies zlib's non-const field type; inflate does not write to its input.
  stream.next_in = const_cast<Bytef*>(block.payload);
  // Block sizes come from 3-byte header fields, so neither this cast nor the one for avail_out
  // loses bits.
  stream.avail_in = static_cast<uInt>(block.compressed_size);
  stream.next_out = block.out;
  stream.avail_out = static_cast<uInt>(block.size);
  // The whole payload and all the output room are there at once, so one call with Z_FINISH must
  // reach the end of the stream; any other status is an error.
  const int status = inflate(&stream, Z_FINISH);
  if (status == Z_STREAM_END) {
    // avail_out keeps zlib from writing more than block.size, so a difference here means that the
    // stream came out short.
    if (stream.total_out != block.size)
      fail(where, block,
           "zlib stream decodes to " + std::to_string(stream.total_out) +
               " bytes, not the declared " + std::to_string(block.size));
    // A stream that ends early leaves payload bytes that no one would read, so the header's
    // compressed size does not match it.
    if (stream.avail_in != 0)
      fail(where, block,
           "zlib stream ends " + std::to_string(stream.avail_in) + " bytes before its block");
    return;
  }
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status == Z_NEED_DICT) fail(where, block, "zlib stream needs a preset dictionary");
  // zlib stopped before the end of its stream. Whether output room is left selects the message.
  if (status == Z_BUF_ERROR || status == Z_OK) {
    if (stream.avail_out == 0)
      fail(
          where, block,
          "zlib stream decodes to more than the declared " + std::to_string(block.size) + " bytes");
    fail(where, block,
         "zlib stream is cut short after " + std::to_string(block.compressed_size) +
             " bytes, having decoded " + std::to_string(stream.total_out) + " of " +
             std::to_string(block.size));
  }
  // zlib may leave msg null, which must not reach the string.
  fail(where, block, std::string("zlib: ") + (stream.msg ? stream.msg : "corrupt data"));
}

// Words for the statuses decode_xz has no message of its own for. It handles lack of memory and a
// full output before it calls this.
const char* lzma_problem(lzma_ret status) {
  switch (status) {
    case LZMA_FORMAT_ERROR:
      return "not an xz stream";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options in the stream";
    case LZMA_DATA_ERROR:
      return "corrupt data";
    case LZMA_MEMLIMIT_ERROR:
      return "the stream needs more memory to decode than this reader allows";
    default:
      return "decoding failed";
  }
}

void decode_xz(const std::string& where, const Block& block) {
  // A local copy, because liblzma takes the limit by pointer and writes the amount needed there
  // when the limit is too low.
  std::uint64_t memory_limit = kXzMemoryLimit;
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  // The stream's integrity check (CRC32 in ROOT's files) is verified by liblzma.
  const lzma_ret status =
      lzma_stream_buffer_decode(&memory_limit, 0, nullptr, block.payload, &in_pos,
                                block.compressed_size, block.out, &out_pos, block.size);
  // The machine lacks memory, which is no evidence against the file; a stream that asks for more
  // than the limit gets LZMA_MEMLIMIT_ERROR instead.
  if (status == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (status == LZMA_BUF_ERROR)
    fail(where, block,
         "xz stream decodes to more than the declared " + std::to_string(block.size) + " bytes");
  if (status != LZMA_OK) fail(where, block, std::string("xz: ") + lzma_problem(status));
  if (out_pos != block.size)
    fail(where, block,
         "xz stream decodes to " + std::to_string(out_pos) + " bytes, not the declared " +
             std::to_string(block.size));
  // Decoding stops at the end of the first xz stream, so in_pos shows whether the payload goes on
  // after it.
  if (in_pos != block.compressed_size)
    fail(where, block,
         "xz stream ends " + std::to_string(block.compressed_size - in_pos) +
             " bytes before its block");
}

void decode_lz4(const std::string& where, const Block& block) {
  // Without this check the subtraction for data_size would wrap to a huge length.
  if (block.compressed_size < kLz4ChecksumSize)
    fail(where, block,
         "LZ4 payload of " + std::to_string(block.compressed_size) +
             " bytes is too short for its 8-byte checksum");
  const std::uint8_t* data = block.payload + kLz4ChecksumSize;
  const std::size_t data_size = block.compressed_size - kLz4ChecksumSize;
  const std::uint64_t stored = big_endian_64(block.payload);
  // The checksum covers the compressed bytes, so damage is found before LZ4 reads them.
  const std::uint64_t computed = XXH64(data, data_size, 0);
  if (stored != computed)
    fail(where, block,
         "LZ4 checksum mismatch: stored " + hex64(stored) + ", computed " + hex64(computed));
  // Sizes come from 3-byte fields, so they fit an int.
  const int produced =
      LZ4_decompress_safe(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(block.out),
                          static_cast<int>(data_size), static_cast<int>(block.size));
  // LZ4 returns a negative number both for malformed input and for output that does not fit, hence
  // the message that names both.
  if (produced < 0)
    fail(where, block,
         "LZ4 block is corrupt or decodes to more than the declared " + std::to_string(block.size) +
             " bytes");
  if (static_cast<std::size_t>(produced) != block.size)
    fail(where, block,
         "LZ4 block decodes to " + std::to_string(produced) + " bytes, not the declared " +
             std::to_string(block.size));
}

// ZSTD_decompress takes the compressed size as exact and reports leftover bytes as an error, so
// there is no separate check for them as in zlib and xz.
void decode_zstd(const std::string& where, const Block& block) {
  const std::size_t produced =
      ZSTD_decompress(block.out, block.size, block.payload, block.compressed_size);
  // One size_t carries either a byte count or an error code, so it must be tested for errors
  // before it is compared with block.size.
  if (ZSTD_getErrorCode(produced) == ZSTD_error_memory_allocation) throw std::bad_alloc();
  if (ZSTD_isError(produced))
    fail(where, block, std::string("zstd: ") + ZSTD_getErrorName(produced));
  if (produced != block.size)
    fail(where, block,
         "zstd frame decodes to " + std::to_string(produced) + " bytes, not the declared " +
             std::to_string(block.size));
}

// The algorithms this reader decodes, by block tag: the name its messages
// use, the one method byte it knows, its decoder, and the most one payload
// byte decodes to. zstd and xz can describe long runs in a few bytes, so they
// have no such bound (0).
struct Decoder {
  std::string_view tag;
  const char* name;
  std::uint8_t method;
  // Called only after check_method has accepted the block's method byte.
  void (*decode)(const std::string& where, const Block& block);
  std::size_t most_per_byte;
};

// Deflate's best case is a 258-byte match in 2 bits, thus 4 * 258 = 1032 bytes from one. An LZ4
// length byte adds at most 255, which 256 covers.
constexpr Decoder kDecoders[] = {
    {root_format::kZlibTag, "zlib", root_format::kZlibMethod, inflate_zlib, 1032},
    {root_format::kXzTag, "xz", 0, decode_xz, 0},
    {root_format::kLz4Tag, "LZ4", 1, decode_lz4, 256},   // method: the library's major version
    {root_format::kZstdTag, "zstd", 1, decode_zstd, 0},  // likewise
};

// The explicit string_view compares two characters by content, and gives find_row the same key
// type as Decoder::tag.
const Decoder* decoder_of(const char* tag) {
  return find_row(kDecoders, &Decoder::tag, std::string_view(tag, 2));
}

void decode_block(const std::string& where, const Block& block) {
  if (const Decoder* decoder = decoder_of(block.tag)) {
    check_method(where, block, decoder->name, decoder->method);
    decoder->decode(where, block);
  } else if (std::string_view(block.tag, 2) == root_format::kOldRootTag) {
    fail(where, block,
         "compressed with ROOT's old own algorithm (CS), which this reader does not support");
  } else {
    fail(where, block,
         "tag " + printable_tag(block.tag) + " (method byte " + std::to_string(block.method) +
             ") names an unknown compression algorithm");
  }
}

// The most a payload of `compressed` bytes under `header` can decode to.
std::size_t largest_output(const std::uint8_t* header, std::size_t compressed) {
  const Decoder* decoder = decoder_of(reinterpret_cast<const char*>(header));
  // An unknown tag passes this bound; decode_block is what rejects it.
  if (decoder == nullptr || decoder->most_per_byte == 0) return SIZE_MAX;
  // The 64 is slack for very small payloads. Ten zlib bytes may declare up to 10 * 1032 + 64 =
  // 10384.
  return compressed * decoder->most_per_byte + 64;
}

}  // namespace

// Accepts an empty input only for an object of length 0.
void check_compressed_sizes(const std::uint8_t* stored, std::size_t stored_size,
                            std::size_t object_length, const std::string& where) {
  std::size_t in = 0;
  std::size_t declared = 0;
  while (in < stored_size) {
    // `in` never passes stored_size, because each payload is checked before `in` moves over it;
    // the subtractions here therefore cannot wrap.
    if (stored_size - in < kBlockHeaderSize)
      fail(where, "compression block header at stored byte " + std::to_string(in) +
                      " is cut short: " + std::to_string(stored_size - in) + " of its " +
                      std::to_string(kBlockHeaderSize) + " bytes are there");
    const std::uint8_t* header = stored + in;
    const std::size_t compressed = little_endian_24(header + kBlockCompressedSizeAt);
    const std::size_t size = little_endian_24(header + kBlockSizeAt);
    if (compressed > stored_size - in - kBlockHeaderSize)
      fail(where, "compression block at stored byte " + std::to_string(in) + ": its payload of " +
                      std::to_string(compressed) + " bytes runs past the end of the stored bytes");
    // Stops a tiny payload from declaring a huge size, which the caller might otherwise allocate
    // for.
    if (size > largest_output(header, compressed))
      fail(where, "compression block at stored byte " + std::to_string(in) + ": its " +
                      std::to_string(compressed) + " bytes cannot decode to the declared " +
                      std::to_string(size));
    declared += size;
    in += kBlockHeaderSize + compressed;
  }
  if (declared != object_length)
    fail(where, "the compression blocks declare " + std::to_string(declared) +
                    " decompressed bytes, but the object is " + std::to_string(object_length) +
                    " bytes long");
}

namespace {

// Decodes the blocks one by one; `place(produced, size)` gives where the next
// block's `size` bytes go once `produced` bytes are done.
template <typename Place>
void decompress_blocks(const std::uint8_t* stored, std::size_t stored_size,
                       std::size_t object_length, const std::string& where, Place place) {
  std::size_t in = 0;
  std::size_t produced = 0;
  std::size_t blocks = 0;
  // Ends once the object is complete, so an object of length 0 decodes no block and must have no
  // stored bytes.
  while (produced < object_length) {
    const std::size_t left = stored_size - in;
    if (left == 0)
      fail(where, "the stored bytes end after " + std::to_string(blocks) +
                      " compression block(s) that decode to " + std::to_string(produced) +
                      " bytes, but the object is " + std::to_string(object_length) + " bytes long");
    if (left < kBlockHeaderSize)
      fail(where, "compression block header at stored byte " + std::to_string(in) +
                      " is cut short: " + std::to_string(left) + " of its " +
                      std::to_string(kBlockHeaderSize) + " bytes are there");
    const std::uint8_t* header = stored + in;
    Block block{in,
                {static_cast<char>(header[0]), static_cast<char>(header[1])},
                header[kBlockMethodAt],
                header + kBlockHeaderSize,
                little_endian_24(header + kBlockCompressedSizeAt),
                nullptr,
                little_endian_24(header + kBlockSizeAt)};
    if (block.compressed_size > left - kBlockHeaderSize)
      fail(where, block,
           "its payload of " + std::to_string(block.compressed_size) +
               " bytes runs past the end of the stored bytes: " +
               std::to_string(left - kBlockHeaderSize) + " bytes follow its header");
    // Keeps the block inside the object. With 60 of 100 bytes produced, a block that declares 50
    // is refused, since only 40 are left.
    if (block.size > object_length - produced)
      fail(where, block,
           "it declares " + std::to_string(block.size) + " decompressed bytes, but only " +
               std::to_string(object_length - produced) + " of the object's " +
               std::to_string(object_length) + " bytes are left");
    // Each block must move `produced` forward; check_compressed_sizes does not test for this.
    if (block.size == 0) fail(where, block, "it declares no decompressed bytes");
    // Asked for only after the sizes have passed, because the callback may grow a vector by
    // block.size. The address is used for this block alone.
    block.out = place(produced, block.size);
    decode_block(where, block);
    in += kBlockHeaderSize + block.compressed_size;
    // Adding the declared size is right because the decoder throws unless it produced exactly that
    // many bytes.
    produced += block.size;
    ++blocks;
  }
  // Stored bytes left over after a complete object mean that the record's lengths disagree.
  if (in != stored_size)
    fail(where, "the compression blocks end at stored byte " + std::to_string(in) + " of " +
                    std::to_string(stored_size) + ": " + std::to_string(stored_size - in) +
                    " trailing bytes after the object's " + std::to_string(object_length) +
                    " bytes");
}

}  // namespace

void decompress_record(const std::uint8_t* stored, std::size_t stored_size, std::uint8_t* out,
                       std::size_t object_length, const std::string& where) {
  // The caller must provide object_length bytes at `out`; the checks in decompress_blocks keep
  // every block within them.
  decompress_blocks(stored, stored_size, object_length, where,
                    [out](std::size_t produced, std::size_t) { return out + produced; });
}

void decompress_record(const std::uint8_t* stored, std::size_t stored_size,
                       std::vector<std::uint8_t>& out, std::size_t object_length,
                       const std::string& where) {
  // Bytes already in `out` stay in front of the object. If a block fails, the vector keeps its
  // grown size, so a caller that goes on must cut it back.
  const std::size_t start = out.size();
  decompress_blocks(stored, stored_size, object_length, where,
                    [&out, start](std::size_t produced, std::size_t size) {
                      // Resizing may move the storage, so the address is taken afterwards. With
                      // start 100, produced 60 and size 40, the vector grows to 200 and the block
                      // goes to byte 160.
                      out.resize(start + produced + size);
                      return out.data() + start + produced;
                    });
}

}  // namespace qel_root_subset
