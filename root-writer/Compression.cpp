#include "Compression.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <xxhash.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>
#include <string_view>

#include "ByteBuffer.h"
#include "root-format/CompressionBlock.h"

namespace root_writer {

namespace {

using root_format::kBlockHeaderSize;
constexpr std::size_t kMaxBlockInput = root_format::kLargestBlock;
constexpr std::size_t kSmallestCompressed = 11;

// Each encoder writes at most `capacity` bytes of payload at `out` and returns
// how many it wrote, or 0 when the payload does not fit (the block then stays
// raw). Each thread keeps its encoder's state from block to block: setting
// one up allocates and clears hundreds of kilobytes, which would otherwise
// cost more than compressing a basket.
class DeflateState {
 public:
  ~DeflateState() {
    if (level_ >= 0) deflateEnd(&stream_);
  }
  z_stream* ready(int level) {
    if (level_ == level) {
      if (deflateReset(&stream_) == Z_OK) return &stream_;
    } else {
      if (level_ >= 0) deflateEnd(&stream_);
      level_ = -1;
      stream_ = z_stream{};
      if (deflateInit(&stream_, level) == Z_OK) {
        level_ = level;
        return &stream_;
      }
    }
    return nullptr;
  }

 private:
  z_stream stream_{};
  int level_ = -1;
};

struct XzState {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~XzState() { lzma_end(&stream); }
};

struct ZstdState {
  ZSTD_CCtx* context = nullptr;
  ~ZstdState() { ZSTD_freeCCtx(context); }
};

struct ThreadStates {
  DeflateState deflate;
  XzState xz;
  std::vector<char> lz4_hc;
  ZstdState zstd;
};

// A plain pointer, not a thread_local object: glibc aborts a thread whose
// thread_local destructor cannot be registered for lack of memory, where a
// failed `new` here is a bad_alloc the program reports.
thread_local ThreadStates* states_of_thread = nullptr;

ThreadStates& thread_states() {
  if (states_of_thread == nullptr) states_of_thread = new ThreadStates();
  return *states_of_thread;
}

std::size_t deflate_block(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                          std::size_t capacity, int level) {
  z_stream* stream = thread_states().deflate.ready(level);
  if (stream == nullptr) return 0;
  stream->next_in = const_cast<Bytef*>(in);
  stream->avail_in = static_cast<uInt>(n);
  stream->next_out = out;
  stream->avail_out = static_cast<uInt>(capacity);
  const int status = deflate(stream, Z_FINISH);
  return status == Z_STREAM_END ? capacity - stream->avail_out : 0;
}

// Through the streaming encoder, whose block headers carry no sizes: some
// readers' decoders accept only that form, which is also what ROOT writes.
// Setting the encoder up again on the same stream reuses its memory.
std::size_t xz_block(const std::uint8_t* in, std::size_t n, std::uint8_t* out, std::size_t capacity,
                     int level) {
  lzma_stream& stream = thread_states().xz.stream;
  if (lzma_easy_encoder(&stream, static_cast<std::uint32_t>(level), LZMA_CHECK_CRC32) != LZMA_OK) {
    return 0;
  }
  stream.next_in = in;
  stream.avail_in = n;
  stream.next_out = out;
  stream.avail_out = capacity;
  const lzma_ret status = lzma_code(&stream, LZMA_FINISH);
  return status == LZMA_STREAM_END ? capacity - stream.avail_out : 0;
}

// An LZ4 block preceded by the XXH64 (seed 0) of the block, big-endian.
constexpr std::size_t kLz4ChecksumBytes = root_format::kLz4ChecksumSize;

std::size_t lz4_block(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                      std::size_t capacity, int level) {
  if (capacity <= kLz4ChecksumBytes) return 0;
  const auto* src = reinterpret_cast<const char*>(in);
  auto* dst = reinterpret_cast<char*>(out + kLz4ChecksumBytes);
  const int room = static_cast<int>(capacity - kLz4ChecksumBytes);
  int written = 0;
  if (level >= 4) {
    std::vector<char>& hc_state = thread_states().lz4_hc;
    hc_state.resize(static_cast<std::size_t>(LZ4_sizeofStateHC()));
    written =
        LZ4_compress_HC_extStateHC(hc_state.data(), src, dst, static_cast<int>(n), room, level);
  } else {
    written = LZ4_compress_default(src, dst, static_cast<int>(n), room);
  }
  if (written <= 0) return 0;
  const XXH64_hash_t sum = XXH64(dst, static_cast<std::size_t>(written), 0);
  store_big_endian(out, sum, 8);
  return kLz4ChecksumBytes + static_cast<std::size_t>(written);
}

std::size_t zstd_block(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                       std::size_t capacity, int level) {
  ZstdState& state = thread_states().zstd;
  if (state.context == nullptr) state.context = ZSTD_createCCtx();
  if (state.context == nullptr) return 0;
  const std::size_t written = ZSTD_compressCCtx(state.context, out, capacity, in, n, 2 * level);
  return ZSTD_isError(written) ? 0 : written;
}

using Encoder = std::size_t(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                            std::size_t capacity, int level);

// Each algorithm's name and the block format it writes: the tag and method
// byte of its block headers and its encoder. `none` writes no blocks.
struct AlgorithmFormat {
  Algorithm algorithm;
  const char* name;
  std::string_view tag;
  std::uint8_t method;
  Encoder* encode;
};

constexpr AlgorithmFormat kAlgorithms[] = {
    {Algorithm::none, "none", {}, 0, nullptr},
    {Algorithm::zlib, "zlib", root_format::kZlibTag, root_format::kZlibMethod, deflate_block},
    {Algorithm::lzma, "lzma", root_format::kXzTag, 0, xz_block},
    {Algorithm::lz4, "lz4", root_format::kLz4Tag, LZ4_VERSION_MAJOR, lz4_block},
    {Algorithm::zstd, "zstd", root_format::kZstdTag, ZSTD_VERSION_MAJOR, zstd_block},
};

const AlgorithmFormat* format_of(Algorithm algorithm) {
  for (const auto& a : kAlgorithms) {
    if (a.algorithm == algorithm) return &a;
  }
  return nullptr;
}

void store_little_endian_24(std::uint8_t* out, std::size_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace

int Compression::setting() const {
  return 100 * static_cast<int>(algorithm) + (algorithm == Algorithm::none ? 0 : level);
}

std::optional<Algorithm> algorithm_named(const std::string& name) {
  for (const auto& a : kAlgorithms) {
    if (name == a.name) return a.algorithm;
  }
  return std::nullopt;
}

const char* algorithm_name(Algorithm algorithm) {
  const AlgorithmFormat* format = format_of(algorithm);
  return format != nullptr ? format->name : "?";
}

std::optional<std::vector<std::uint8_t>> compress_blocks(const std::uint8_t* data, std::size_t size,
                                                         const Compression& compression) {
  if (!compression.enabled() || size < kSmallestCompressed) return std::nullopt;
  const AlgorithmFormat* format = format_of(compression.algorithm);
  if (format == nullptr || format->encode == nullptr)
    throw std::logic_error("no block format without compression");
  const std::size_t blocks = 1 + (size - 1) / kMaxBlockInput;
  std::vector<std::uint8_t> out(size);  // a result this long would not be smaller
  std::size_t used = 0;
  std::size_t consumed = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t input = (size - consumed) / (blocks - b);
    // The block, header included, must come out strictly smaller than its input.
    if (input <= kBlockHeaderSize + 1 || out.size() - used < input) return std::nullopt;
    const std::size_t room = input - kBlockHeaderSize - 1;
    std::uint8_t* header = out.data() + used;
    const std::size_t payload =
        format->encode(data + consumed, input, header + kBlockHeaderSize, room, compression.level);
    if (payload == 0 || payload > room) return std::nullopt;
    header[0] = static_cast<std::uint8_t>(format->tag[0]);
    header[1] = static_cast<std::uint8_t>(format->tag[1]);
    header[root_format::kBlockMethodAt] = format->method;
    store_little_endian_24(header + root_format::kBlockCompressedSizeAt, payload);
    store_little_endian_24(header + root_format::kBlockSizeAt, input);
    used += kBlockHeaderSize + payload;
    consumed += input;
  }
  out.resize(used);
  return out;
}

void release_thread_compression_state() {
  delete states_of_thread;
  states_of_thread = nullptr;
}

}  // namespace root_writer
