#pragma once

#include <cstdint>

// Number of entries the run announces and treats: the whole chain, or
// `entry_limit` of them when that is positive and smaller, never running past
// the end of the chain from `first_entry` on (zero when it starts at or past
// the end).
inline std::uint64_t entries_to_treat(std::uint64_t chain_entries, long long entry_limit,
                                      long long first_entry) {
  std::uint64_t total = chain_entries;
  if (entry_limit > 0 && static_cast<std::uint64_t>(entry_limit) < chain_entries) {
    total = static_cast<std::uint64_t>(entry_limit);
  }
  const std::uint64_t first = first_entry > 0 ? static_cast<std::uint64_t>(first_entry) : 0;
  if (first >= chain_entries) return 0;
  if (total > chain_entries - first) total = chain_entries - first;
  return total;
}
