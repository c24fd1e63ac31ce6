/*
 * Supplies the two values that would otherwise differ between runs of one command: the file's
 * date, read from the environment, and its UUID, hashed from the options. The date is checked
 * strictly and a bad one ends the run as a command line error. The UUID comes from a text built
 * out of the settings, so the wording and order of that text decide the result.
 */
#include "ReproducibleFile.h"

#include <xxhash.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProgramOutcome.h"

namespace sample {

namespace {

// The range of ROOT's packed dates, years 1995 to 2058, in seconds since 1970 (UTC).
constexpr std::int64_t kFirstDate = 788918400;  // 1995-01-01 00:00:00
constexpr std::int64_t kLastDate = 2808604799;  // 2058-12-31 23:59:59

// Adds the double's bit pattern as a decimal integer, so that two range limits differing only in
// the last bit still give different texts, which rounded decimals might not.
void append_bits(std::string& text, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  text += ' ' + std::to_string(bits);
}

}  // namespace

std::optional<std::time_t> source_date_epoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  std::int64_t seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // from_chars alone would accept a leading minus sign, so the digits are checked separately; a
  // number too large for 64 bits passes this test but sets `error`.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || error != std::errc() || stop != end || seconds < kFirstDate ||
      seconds > kLastDate) {
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    throw command_line::bad_command_line(
        "generate_sample", "SOURCE_DATE_EPOCH '" + shown +
                               "' is not a whole number of seconds since 1970-01-01 UTC from " +
                               std::to_string(kFirstDate) + " to " + std::to_string(kLastDate) +
                               " (1995 to 2058, the dates a ROOT file holds); unset it for "
                               "the current date");
  }
  return static_cast<std::time_t>(seconds);
}

root_writer::UUID sample_uuid(const GeneratorOptions& options) {
  std::string text = "generate_sample sample seed " + std::to_string(options.seed) + " entries " +
                     std::to_string(options.entries);
  if (options.range_keV) {
    text += " range";
    append_bits(text, options.range_keV->first);
    append_bits(text, options.range_keV->second);
  } else {
    text += " eu152";
  }
  // The zero byte ends a text of free length, so that its tail can't be read as the start of the
  // next part. Optional parts are added only when set, which leaves the UUIDs of runs without them
  // as they are.
  if (!options.efficiency_model.empty()) text += " efficiency " + options.efficiency_model + '\0';
  text += std::string(" compression ") +
          root_writer::algorithm_name(options.compression.algorithm) + " " +
          std::to_string(options.compression.level) + " tree " + options.tree + '\0' + " file " +
          options.output;
  // The zero byte sits between the output name and the word: a file named "x crystals" and a file
  // "x" with crystals give different texts. It is built as a string because a literal would be cut
  // at its zero.
  if (options.crystals) text += std::string(1, '\0') + " crystals";
  const XXH128_hash_t hash = XXH3_128bits(text.data(), text.size());
  root_writer::UUID uuid;
  // Stores both halves with the highest byte first (shift 56 for i = 0, 0 for i = 7), so the bytes
  // don't depend on the machine's byte order.
  for (std::size_t i = 0; i < 8; ++i) {
    uuid[i] = static_cast<std::uint8_t>(hash.high64 >> (56 - 8 * i));
    uuid[8 + i] = static_cast<std::uint8_t>(hash.low64 >> (56 - 8 * i));
  }
  return uuid;
}

}  // namespace sample
