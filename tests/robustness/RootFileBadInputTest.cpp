// qelefficiency on damaged copies of real ROOT files, on names that are not a
// tree, and on branches it cannot treat: one message naming the file (and the
// tree or branch where the fault lies in one), status 1, no results file, and
// an earlier results file left whole with no temporary file beside it. Each
// damaged copy is made here from a real file, at offsets worked out from the
// file's own header, keys and records; where the intact file can be run, it
// is run first, so that the failure is the damage's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// --- the few layouts the damage needs: big-endian fields ---

std::uint64_t get_be(const std::string& bytes, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > bytes.size())
    throw std::out_of_range("field at " + std::to_string(at) + " past the end");
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void put_be(std::string& bytes, std::size_t at, int size, std::uint64_t value) {
  for (int i = size - 1; i >= 0; --i, value >>= 8)
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value & 0xFF);
}

// A record's key header, or a copy of one in a keys list, where it starts.
struct Key {
  std::size_t at = 0;
  std::int32_t nbytes = 0;
  std::uint32_t objlen = 0;
  std::size_t keylen = 0;
  std::size_t seek_at = 0;  // where SeekKey is written
  int seek_size = 4;
  std::uint64_t seek = 0;
  std::string class_name;
  std::string name;

  std::size_t objlen_at() const { return at + 6; }
  std::size_t payload() const { return at + keylen; }
  bool compressed() const { return objlen > static_cast<std::uint32_t>(nbytes) - keylen; }
};

std::string get_string(const std::string& bytes, std::size_t& at) {
  std::size_t length = static_cast<std::size_t>(get_be(bytes, at, 1));
  at += 1;
  if (length == 255) length = static_cast<std::size_t>(get_be(bytes, at, 4)), at += 4;
  if (at + length > bytes.size()) throw std::out_of_range("string past the end");
  std::string text = bytes.substr(at, length);
  at += length;
  return text;
}

Key read_key(const std::string& bytes, std::size_t at) {
  Key key;
  key.at = at;
  key.nbytes = static_cast<std::int32_t>(get_be(bytes, at, 4));
  const auto version = get_be(bytes, at + 4, 2);
  key.objlen = static_cast<std::uint32_t>(get_be(bytes, at + 6, 4));
  key.keylen = static_cast<std::size_t>(get_be(bytes, at + 14, 2));
  key.seek_at = at + 18;
  key.seek_size = version > 1000 ? 8 : 4;
  key.seek = get_be(bytes, key.seek_at, key.seek_size);
  std::size_t strings = key.seek_at + 2 * static_cast<std::size_t>(key.seek_size);
  key.class_name = get_string(bytes, strings);
  key.name = get_string(bytes, strings);
  return key;
}

// The key of the top directory's keys-list record.
Key keys_list(const std::string& bytes) {
  const auto begin = static_cast<std::size_t>(get_be(bytes, 8, 4));
  const auto directory = begin + static_cast<std::size_t>(get_be(bytes, 28, 4));
  const bool large = get_be(bytes, directory, 2) > 1000;
  return read_key(bytes, static_cast<std::size_t>(large ? get_be(bytes, directory + 34, 8)
                                                        : get_be(bytes, directory + 26, 4)));
}

// The copy in the keys list of the key named `name`.
Key listed_key(const std::string& bytes, const std::string& name) {
  const Key list = keys_list(bytes);
  const auto count = get_be(bytes, list.payload(), 4);
  std::size_t at = list.payload() + 4;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Key key = read_key(bytes, at);
    if (key.name == name) return key;
    at += key.keylen;
  }
  throw std::runtime_error("no key '" + name + "' listed");
}

// The record a listed key points to.
Key record_of(const std::string& bytes, const std::string& name) {
  return read_key(bytes, static_cast<std::size_t>(listed_key(bytes, name).seek));
}

// The first compressed basket record of branch `branch`, found by walking the
// records from the first one to the end (a negative length is a gap).
Key compressed_basket(const std::string& bytes, const std::string& branch) {
  std::size_t at = static_cast<std::size_t>(get_be(bytes, 8, 4));
  const auto end = static_cast<std::size_t>(get_be(bytes, 12, 4));
  while (at < end) {
    const auto length = static_cast<std::int32_t>(get_be(bytes, at, 4));
    if (length <= 0) {
      if (length == 0) break;
      at += static_cast<std::size_t>(-length);
      continue;
    }
    const Key key = read_key(bytes, at);
    if (key.class_name == "TBasket" && key.name == branch && key.compressed()) return key;
    at += static_cast<std::size_t>(length);
  }
  throw std::runtime_error("no compressed basket of '" + branch + "'");
}

// The compressed block of a record: its 9-byte header, then the payload, whose
// size is in bytes 3..5, little-endian.
std::size_t block_payload(const Key& key) {
  return key.payload() + 9;
}
std::size_t block_size(const std::string& bytes, const Key& key) {
  const std::size_t at = key.payload() + 3;
  return static_cast<unsigned char>(bytes.at(at)) |
         static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8 |
         static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at + 2))) << 16;
}

void flip(std::string& bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0xFF);
}

// A byte in the middle of a zlib or xz payload: both streams carry a check of
// what they decode, so any flip is caught.
void flip_inside_block(std::string& bytes, const Key& key) {
  flip(bytes, block_payload(key) + block_size(bytes, key) / 2);
}

// An LZ4 block is its 8-byte checksum, then the LZ4 data: flip in the data.
void flip_inside_lz4_data(std::string& bytes, const Key& key) {
  flip(bytes, block_payload(key) + 8 + (block_size(bytes, key) - 8) / 2);
}

// A zstd frame written by ROOT carries no checksum of its content, so a flip in
// its data may decode to other values unseen; flip its declared content size,
// which the decoder checks against what it decodes.
void flip_zstd_content_size(std::string& bytes, const Key& key) {
  const std::size_t frame = block_payload(key);
  if (get_be(bytes, frame, 4) != 0x28B52FFD) throw std::runtime_error("not a zstd frame");
  const auto descriptor = static_cast<unsigned>(get_be(bytes, frame + 4, 1));
  const bool single_segment = (descriptor & 0x20) != 0;
  const std::size_t dictionary[] = {0, 1, 2, 4};
  const std::size_t content_size[] = {single_segment ? 1u : 0u, 2, 4, 8};
  if (content_size[descriptor >> 6] == 0) throw std::runtime_error("no content size");
  flip(bytes, frame + 5 + (single_segment ? 0 : 1) + dictionary[descriptor & 3]);
}

// --- the table ---

const char* const kSampleZlib = "uproot-sample-6.20.04-zlib.root";
const char* const kSampleLz4 = "uproot-sample-6.20.04-lz4.root";
const char* const kSampleLzma = "uproot-sample-6.20.04-lzma.root";
const char* const kSmallFlat = "uproot-small-flat-tree.root";
const char* const kHzzZstd = "uproot-HZZ-zstd.root";
const char* const kGeant4 = "uproot-from-geant4.root";
const char* const kDamaged = "damaged.root";
const char* const kEarlier = "earlier results\n";

struct BadRootCase {
  const char* name;
  const char* source;  // the real file the copy is made from; nullptr: `damage` makes it all
  const char* tree;    // -T
  const char* x;       // the efficiency's branches
  const char* passed;
  std::function<void(std::string&)> damage;  // applied to the copy's bytes
  std::vector<std::string> named;            // besides the file, in the message
  bool intact_runs;                          // the undamaged copy runs with the same arguments
};

std::ostream& operator<<(std::ostream& out, const BadRootCase& c) {
  return out << c.name;
}

std::function<void(std::string&)> truncate_at(std::function<std::size_t(const std::string&)> at) {
  return [at](std::string& bytes) { bytes.resize(at(bytes)); };
}

const std::function<void(std::string&)> kUndamaged = [](std::string&) {};

std::vector<BadRootCase> bad_root_cases() {
  return {
      {"MagicReplaced",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { b.replace(0, 4, "toor"); },
       {},
       true},
      {"BinaryNotATextTree",
       nullptr,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         b = "\x89PNG\r\n\x1a\n";
         for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>((i * 61) % 256));
       },
       {},
       false},
      {"TruncatedInTheHeader",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string&) { return std::size_t{30}; }),
       {},
       true},
      {"TruncatedInTheKeysList",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string& b) { return keys_list(b).payload() + 10; }),
       {},
       true},
      {"TruncatedInTheTreeRecord",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string& b) {
         const Key tree = record_of(b, "sample");
         return tree.at + static_cast<std::size_t>(tree.nbytes) / 2;
       }),
       {},
       true},
      {"TruncatedInABasket",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       truncate_at([](const std::string& b) {
         const Key basket = compressed_basket(b, "Float64");
         return basket.at + static_cast<std::size_t>(basket.nbytes) / 2;
       }),
       {},
       true},
      {"KeySeekPastTheEnd",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         const Key key = listed_key(b, "sample");
         put_be(b, key.seek_at, key.seek_size, b.size() + 4096);
       },
       {},
       true},
      {"ZlibBasketFlipped",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       [](std::string& b) { flip_inside_block(b, compressed_basket(b, "Float64")); },
       {"Float64"},
       true},
      {"ZlibTreeRecordFlipped",
       kGeant4,
       "HitStrips",
       "Energy",
       "Event",
       [](std::string& b) { flip_inside_block(b, record_of(b, "HitStrips")); },
       {"HitStrips"},
       true},
      {"LzmaTreeRecordFlipped",
       kSampleLzma,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip_inside_block(b, record_of(b, "sample")); },
       {"sample"},
       true},
      {"Lz4TreeRecordFlipped",
       kSampleLz4,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip_inside_lz4_data(b, record_of(b, "sample")); },
       {"sample"},
       true},
      {"Lz4ChecksumMismatch",
       kSampleLz4,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip(b, block_payload(record_of(b, "sample")) + 3); },
       {"sample"},
       true},
      {"ZstdBasketFlipped",
       kHzzZstd,
       "events",
       "MET_px",
       "NJet",
       [](std::string& b) { flip_zstd_content_size(b, compressed_basket(b, "MET_px")); },
       {"events", "MET_px"},
       true},
      {"ZstdTreeRecordFlipped",
       kHzzZstd,
       "events",
       "MET_px",
       "NJet",
       [](std::string& b) { flip_zstd_content_size(b, record_of(b, "events")); },
       {"events"},
       true},
      {"TreeObjLenMismatch",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         // In the listed copy and in the record: a reader may take either.
         const Key listed = listed_key(b, "sample");
         const Key record = record_of(b, "sample");
         put_be(b, listed.objlen_at(), 4, listed.objlen + 1);
         put_be(b, record.objlen_at(), 4, record.objlen + 1);
       },
       {"sample"},
       true},
      {"BasketObjLenMismatch",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       [](std::string& b) {
         const Key basket = compressed_basket(b, "Float64");
         put_be(b, basket.objlen_at(), 4, basket.objlen - 1);
       },
       {"Float64"},
       true},
      {"UnknownCompressionTag",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         const Key tree = record_of(b, "sample");
         if (b.substr(tree.payload(), 2) != "ZL") throw std::runtime_error("no ZL block");
         b.replace(tree.payload(), 2, "QQ");
       },
       {"sample"},
       true},
      {"MissingTree", kSampleZlib, "nosuch", "f8", "i4", kUndamaged, {"nosuch"}, false},
      {"KeyOfAHistogram",
       kGeant4,
       "edep_inner",
       "Energy",
       "Event",
       kUndamaged,
       {"edep_inner"},
       false},
      {"VariableLengthArray",
       kSampleZlib,
       "sample",
       "f8",
       "Ai4",
       kUndamaged,
       {"sample", "Ai4"},
       false},
      {"FixedArray", kSampleZlib, "sample", "af8", "i4", kUndamaged, {"sample", "af8"}, false},
      {"String", kGeant4, "Details", "gdml", "nrays", kUndamaged, {"Details", "gdml"}, false},
  };
}

class RootFileBadInput : public ::testing::TestWithParam<BadRootCase> {
 protected:
  testing_support::ProgramResult run(const TempDir& dir, const std::string& input,
                                     const std::string& output) const {
    const BadRootCase& c = GetParam();
    testing_support::RunOptions options;
    options.workdir = dir.path().string();
    return testing_support::run_program(
        QELEFFICIENCY_PROGRAM, {"-E", "eff.txt", "-T", c.tree, "-I", input, "-O", output}, options);
  }

  static std::string efficiency_line(const BadRootCase& c) {
    return std::string("Efficiency Eff ") + c.x + " 4 -16 16 " + c.passed + "\n";
  }
};

TEST_P(RootFileBadInput, FailsNamingTheFileAndKeepsEarlierResults) {
  const BadRootCase& c = GetParam();
  std::string bytes;
  if (c.source) {
    SKIP_WITHOUT_REAL_ROOT_FILES();
    bytes = read_file(testing_support::real_root_files() / c.source);
    ASSERT_FALSE(bytes.empty()) << c.source;
  }
  if (c.intact_runs) {
    TempDir intact;
    intact.write("eff.txt", efficiency_line(c));
    intact.write("intact.root", bytes);
    const auto result = run(intact, "intact.root", "efficiency.csv");
    ASSERT_EQ(result.exit_status, 0) << "the intact file fails already: " << result.err;
  }
  c.damage(bytes);

  TempDir dir;
  dir.write("eff.txt", efficiency_line(c));
  dir.write(kDamaged, bytes);
  dir.write("efficiency.csv", kEarlier);
  const std::string listing = robustness::folder_listing(dir.path());
  for (const char* output : {"efficiency.csv", "fresh.csv"}) {
    SCOPED_TRACE(std::string("results to ") + output);
    const auto result = run(dir, kDamaged, output);
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exit_status, 1) << result.err;
    robustness::expect_error_form(testing_support::own_messages(result.err), "qelefficiency");
    EXPECT_NE(result.err.find(kDamaged), std::string::npos) << result.err;
    for (const auto& word : c.named)
      EXPECT_NE(result.err.find(word), std::string::npos) << result.err;
    EXPECT_LT(result.err.size(), 1000u) << "a short message, not the file's content";
    EXPECT_EQ(read_file(dir.path() / "efficiency.csv"), kEarlier);
    EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RootFileBadInput, ::testing::ValuesIn(bad_root_cases()),
                         [](const ::testing::TestParamInfo<BadRootCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
