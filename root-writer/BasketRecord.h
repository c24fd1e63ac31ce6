#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "KeyHeader.h"

namespace root_writer {

// One basket of a fixed-size branch: `entries` values of `value_bytes` each,
// back to back and big-endian in `data`, and, if it came out smaller, the
// same bytes as compressed blocks.
struct Basket {
  std::size_t branch = 0;
  std::int32_t index = 0;  // the basket's number within its branch
  std::int64_t first_entry = 0;
  std::int32_t entries = 0;
  std::int32_t value_bytes = 0;
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> compressed;
};

// Where the basket record was written and how long it is, for its branch's
// tables and the tree's byte totals.
struct BasketPlacement {
  std::uint64_t seek = 0;
  std::int32_t nbytes = 0;
  std::int32_t key_length = 0;
  std::int32_t objlen = 0;
};

// The key and basket header of `basket`'s record at `seek`: a TBasket key
// (always with 8-byte pointers) named after the branch, titled after the tree,
// whose cycle is the basket's number, then TBasket version 3's header.
ByteBuffer basket_header(const Basket& basket, const std::string& branch_name,
                         const std::string& tree_name, std::int32_t basket_size,
                         std::uint32_t datime, std::uint64_t seek, std::uint64_t directory,
                         BasketPlacement& placement);

}  // namespace root_writer
