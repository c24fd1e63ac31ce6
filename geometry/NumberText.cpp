#include "NumberText.h"

#include <charconv>
#include <cmath>

std::optional<long> ParseWhole(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> ParsePositive(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which are no energy.
  if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}
