/*
 * Fetches stored blobs from the file and turns them into checked envelopes. read_envelope gets the
 * bytes through read_blob, which tests the place before reading and decompresses when needed, then
 * compares type, length and checksum in that order. Failures are thrown as RootFileError with the
 * caller's `where` in front.
 */
#include "root-io/rntuple/Envelope.h"

#include <xxhash.h>

#include <cstdio>

#include <cstring>

#include "root-io/bytes/Decompression.h"
#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset::rntuple {

namespace {

// Builds the value from the last byte down, so the result does not depend on the machine's byte
// order or on alignment. Bytes 01 02 followed by six zeros give 513.
std::uint64_t little_64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

std::string hex(std::uint64_t value) {
  // Two characters of prefix, 16 digits and the ending null make 19.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::uint64_t xxh3(const std::uint8_t* data, std::size_t size) {
  return XXH3_64bits(data, size);
}

void read_blob(const FileBytes& file, const BlobPlace& place, std::uint64_t max_blob,
               std::vector<std::uint8_t>& out, const std::string& where) {
  if (place.stored == 0 || place.length == 0)
    throw RootFileError(where + ": stored as " + std::to_string(place.stored) + " bytes of " +
                        std::to_string(place.length) + ": the file is damaged");
  // The offset is tested first so that the subtraction cannot wrap. Adding offset and size instead
  // could overflow and let a bad place through.
  if (place.offset > file.size() || place.stored > file.size() - place.offset)
    throw RootFileError(where + ": its " + std::to_string(place.stored) +
                        " bytes pass the end of the file (" + std::to_string(file.size()) +
                        " bytes): the file is damaged or cut short");
  // `max_blob` limits the stored size only. The decompressed length has its own ceiling of 2^40
  // bytes.
  if (place.stored > max_blob || place.length > (std::uint64_t{1} << 40))
    throw RootFileError(where + ": " + std::to_string(place.stored) +
                        " bytes, more than one key holds (" + std::to_string(max_blob) +
                        "); blobs split over several keys are not read");
  // Equal sizes are the sign of an uncompressed blob, which goes straight into `out`.
  if (place.stored == place.length) {
    file.read(place.offset, static_cast<std::size_t>(place.stored), out, where);
    return;
  }
  std::vector<std::uint8_t> stored;
  file.read(place.offset, static_cast<std::size_t>(place.stored), stored, where);
  check_compressed_sizes(stored.data(), stored.size(), static_cast<std::size_t>(place.length),
                         where);
  out.clear();
  decompress_record(stored.data(), stored.size(), out, static_cast<std::size_t>(place.length),
                    where);
}

std::vector<std::uint8_t> read_envelope(const FileBytes& file, const BlobPlace& place,
                                        std::uint64_t max_blob, int type,
                                        const std::string& where) {
  std::vector<std::uint8_t> envelope;
  read_blob(file, place, max_blob, envelope, where);
  const auto fail = [&](const std::string& what) {
    throw RootFileError(where + ": " + what + ": the file is damaged");
  };
  // An 8-byte preamble and an 8-byte checksum are the least an envelope can have. Anything shorter
  // would make the reads and subtractions below run outside the buffer.
  if (envelope.size() < 16) fail(std::to_string(envelope.size()) + " bytes, too short for one");
  const std::uint64_t preamble = little_64(envelope.data());
  // The low 16 bits are the type and the upper 48 the length, both ends included. A header of 500
  // bytes starts with 0x1F40001.
  const auto found_type = static_cast<int>(preamble & 0xffff);
  const std::uint64_t length = preamble >> 16;
  if (found_type != type)
    fail("envelope of type " + std::to_string(found_type) + " where type " + std::to_string(type) +
         " was expected");
  if (length != envelope.size())
    fail("the envelope says it is " + std::to_string(length) + " bytes long, its place " +
         std::to_string(envelope.size()));
  const std::uint64_t stored = envelope_checksum(envelope);
  const std::uint64_t computed = xxh3(envelope.data(), envelope.size() - 8);
  if (stored != computed)
    fail("checksum " + hex(stored) + " does not match its bytes (" + hex(computed) + ")");
  return envelope;
}

// Needs at least 8 bytes, which holds for what read_envelope returns.
std::uint64_t envelope_checksum(const std::vector<std::uint8_t>& envelope) {
  return little_64(envelope.data() + envelope.size() - 8);
}

}  // namespace qel_root_subset::rntuple
