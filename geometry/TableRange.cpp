/*
 * Counts the hits outside the table's energies and words the warning about them. Both functions
 * rely on the map's ascending keys: its first and last entries are the range.
 */
#include "TableRange.h"

#include <charconv>

namespace {

// The shortest text that reads back to the same double.
std::string shortest(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating null, so the string is built from the pointer pair.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::size_t count_hits_outside_table(const std::vector<Hit>& hits,
                                     const std::map<double, double>& table) {
  // An empty map has no first or last entry to dereference.
  if (table.empty()) return 0;
  const double first = table.begin()->first;
  const double last = table.rbegin()->first;
  std::size_t outside = 0;
  for (const Hit& hit : hits)
    if (hit.energy < first || hit.energy > last) ++outside;
  return outside;
}

std::string table_range_warning(std::size_t outside, const std::map<double, double>& table) {
  if (outside == 0 || table.empty()) return "";
  const bool one = outside == 1;
  return "interaction_geometry: warning: " + std::to_string(outside) +
         (one ? " hit has an energy" : " hits have energies") +
         " outside the attenuation table's " + shortest(table.begin()->first) + " to " +
         shortest(table.rbegin()->first) +
         " (MeV with the bundled table): " + (one ? "its depth is" : "their depths are") +
         " extrapolated; check the " + (one ? "energy's" : "energies'") + " unit\n";
}
