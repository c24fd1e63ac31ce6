#pragma once

#include <cstddef>

namespace root_format {

// The first row of `table` whose member `key` equals `value`; nullptr when no
// row does. For the small constant tables that describe types and formats.
template <typename Row, std::size_t N, typename Key>
constexpr const Row* find_row(const Row (&table)[N], Key Row::*key, Key value) {
  for (const Row& row : table) {
    if (row.*key == value) return &row;
  }
  return nullptr;
}

}  // namespace root_format
