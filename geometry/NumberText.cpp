/*
 * Converts with std::from_chars and returns a value only when the conversion succeeds and stops
 * exactly at the end of the text.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

std::optional<long> parse_whole(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // Empty text or a value beyond long sets error; "12x" parses as 12 but leaves ptr at the x.
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> parse_positive(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which are no energy.
  if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}
