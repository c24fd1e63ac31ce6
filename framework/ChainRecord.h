#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "InputIdentity.h"

namespace qel {

// The chain a run reads: its tree, its total entries and each file in chain
// order with its identity. `qelefficiency --save-chain` writes it (a chain
// record), `--chain` reads it back and refuses files that changed since; a
// slice run writes it at the head of the slice record beside its results.
struct ChainFacts {
  std::string tree;
  std::uint64_t entries = 0;
  std::vector<InputIdentity> inputs;
};

// The chain record's text: "# qelefficiency chain 1", then the tree, entries
// and input lines.
std::string chain_record_text(const ChainFacts& chain);

// The chain record at `path`; throws qel::Error naming the file and line of a
// line that is not one of a chain record.
ChainFacts read_chain_record(const std::string& path);

// Throws qel::Error naming the file when `now` is not the file the chain
// record `record_path` saved as `then`: another size, modification time, UUID
// or number of entries.
void check_input_unchanged(const InputIdentity& then, const InputIdentity& now,
                           const std::string& record_path);

// What a slice record says besides the chain: the definitions and detector
// files (their bytes' XXH64, empty `detectors_hash` for no -D), the histogram
// set, and the range [first, end) of chain entries counted.
struct SliceFacts {
  std::string definitions_hash, definitions_path;
  std::string detectors_hash, detectors_path;
  std::string histograms;
  // The flange and crystal settings: written only when they are not the
  // default (Flange; no crystal), so that such runs keep their records' bytes.
  std::string flange = "Flange", crystal;
  std::uint64_t first = 0, end = 0;
  std::string sums{};  // weight_sums_lines and x_sums_lines of the results: their exact sums
};

// The slice record of the results file whose bytes are `results`.
std::string slice_record_text(const ChainFacts& chain, const SliceFacts& slice,
                              std::string_view results);

// Where the slice record of a results file lives: beside it, "<path>.slice".
std::string slice_record_path(std::string_view results_path);

// The first line of a slice record.
extern const char* const kSliceRecordHead;

// A path as a record line holds it: a newline and a backslash written "\n"
// and "\\"; and back (false on any other backslash).
std::string escaped_record_path(std::string_view path);
bool unescaped_record_path(std::string_view text, std::string& path);

// XXH64 (seed 0) of bytes given piece by piece, as 16 lowercase hex digits.
class Xxh64 {
 public:
  Xxh64();
  ~Xxh64();
  Xxh64(const Xxh64&) = delete;
  Xxh64& operator=(const Xxh64&) = delete;
  void add(const char* data, std::size_t size);
  std::string hex() const;

 private:
  void* state_;  // XXH64_state_t, kept out of this header
};

// XXH64 (seed 0) of `bytes` as 16 lowercase hex digits.
std::string xxh64_hex(std::string_view bytes);

// Throws qel::Error unless the settings file at `path` (`what`: "detector
// file") is a regular file, whose bytes a slice record can stand for.
void check_recorded_file(const std::string& path, const std::string& what);

}  // namespace qel
