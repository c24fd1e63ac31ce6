#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "LeafType.h"

namespace root_writer {

// What a branch's record says about its baskets once they are on file.
struct BranchSummary {
  std::string name;
  LeafType type;
  std::int32_t compress = 0;     // 100 * algorithm + level
  std::int32_t basket_size = 0;  // bytes of a basket's buffer while filling
  std::int64_t entries = 0;
  std::int64_t tot_bytes = 0;  // sum of key length + object length of its baskets
  std::int64_t zip_bytes = 0;  // sum of their record lengths
  std::vector<std::int32_t> basket_bytes;
  std::vector<std::int64_t> basket_entry;  // first entry of each basket
  std::vector<std::uint64_t> basket_seek;
};

struct TreeSummary {
  std::string name;
  std::string title;
  std::int64_t entries = 0;
  std::int64_t tot_bytes = 0;
  std::int64_t zip_bytes = 0;
  // Entries per cluster when every branch cuts its baskets at the same
  // entries; otherwise not positive.
  std::int64_t auto_flush = 0;
  std::vector<BranchSummary> branches;
};

// The tree record's object: TTree version 20 with TBranch 13, TLeaf 2 and
// TLeafX 1 objects, as the generic streamer lays them out member by member.
// The buffer starts with `key_length` bytes left for the key header, since the
// leaf references inside count from the record's start.
ByteBuffer tree_object(const TreeSummary& tree, std::size_t key_length);

}  // namespace root_writer
