#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "root-io/bytes/FileBytes.h"

namespace qel_root_subset::rntuple {

// The xxh3 (64 bits, seed 0) that RNTuple envelopes and pages carry.
std::uint64_t xxh3(const std::uint8_t* data, std::size_t size);

// Where a stored blob is and how long it is once decompressed.
struct BlobPlace {
  std::uint64_t offset = 0;
  std::uint64_t stored = 0;
  std::uint64_t length = 0;
};

// Reads `stored` bytes at `offset` of `file` into `out` decompressed to
// exactly `length` bytes (raw when the two are equal), checking the place
// against the file and the compression blocks against `length` before
// anything is allocated. `max_blob` is the largest blob one key holds: a
// longer one is split over several keys, which is not read. `where` names it.
void read_blob(const FileBytes& file, const BlobPlace& place, std::uint64_t max_blob,
               std::vector<std::uint8_t>& out, const std::string& where);

// Reads the envelope of type `type` (1 header, 2 footer, 3 page list) at
// `place` and checks its type, length and checksum. Returns its bytes; the
// payload is at 8 .. size-8, its checksum in the last 8.
std::vector<std::uint8_t> read_envelope(const FileBytes& file, const BlobPlace& place,
                                        std::uint64_t max_blob, int type, const std::string& where);

// The checksum an envelope ends with.
std::uint64_t envelope_checksum(const std::vector<std::uint8_t>& envelope);

}  // namespace qel_root_subset::rntuple
