#pragma once

#include <cstdint>

namespace sample {

// Maps a 64-bit random word onto [0, 1) with 53 random bits. Written out rather
// than taken from std::uniform_real_distribution, whose output the standard
// leaves to each library, so that a seed gives the same sample everywhere.
inline double unit_interval(std::uint64_t word) {
  return static_cast<double>(word >> 11) * 0x1.0p-53;
}

}  // namespace sample
