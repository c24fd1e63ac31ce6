#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel_root_subset/RootTreeModel.h"
#include "root-io/bytes/FileBytes.h"

namespace qel_root_subset {

// The entries of one basket of a single-value branch: `entries` values of
// `value_size` bytes each, big-endian, back to back.
struct DecodedBasket {
  std::int64_t first_entry = 0;
  std::int64_t entries = 0;
  std::vector<std::uint8_t> values;
};

// What a basket's messages name: the file, the tree and the branch; and what
// its record's key must say: ROOT names a basket's key after its branch and
// titles it with its tree's name (empty: not checked).
struct BasketOwner {
  std::string path;
  std::string tree;
  std::string branch;
  int value_size = 0;
  std::string key_name;
  std::string key_title;
  // The baskets list where each entry starts, after the values, though every
  // entry holds one value (ROOT writes the fBits of a split TObject so).
  bool entry_offsets = false;
};

// Reads (and decompresses) the basket at `location`, checking its key and
// header against what the branch says of it; the values go into `reuse`, a
// buffer of an earlier basket, so that reading allocates nothing once under
// way. The record is read into `read_buffer` when given (one call at a time
// each), else into a buffer of its own. Throws RootFileError, and bad_alloc
// when memory runs out. Safe to call from several threads at once.
DecodedBasket decode_basket(const FileBytes& file, const BasketLocation& location,
                            std::size_t index, const BasketOwner& owner,
                            std::vector<std::uint8_t> reuse = {},
                            std::vector<std::uint8_t>* read_buffer = nullptr);

}  // namespace qel_root_subset
