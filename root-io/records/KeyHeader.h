#pragma once

#include <cstdint>
#include <string>

namespace qel_root_subset {

class ByteCursor;

// The header in front of every record of a ROOT file (ROOT's TKey).
struct KeyHeader {
  std::int32_t nbytes = 0;         // the whole record: header and stored object
  std::int16_t version = 0;        // above 1000: 8-byte seek fields
  std::int32_t object_length = 0;  // the object's length once decompressed
  std::uint32_t datime = 0;
  std::int16_t key_length = 0;  // this header's length: the object starts there
  std::int16_t cycle = 0;
  std::uint64_t seek_key = 0;  // the record's own offset
  std::uint64_t seek_directory = 0;
  std::string class_name;
  std::string name;
  std::string title;

  // Whether the stored object is compressed: it is exactly when it is shorter
  // than the object.
  bool compressed() const { return object_length != nbytes - key_length; }
};

// The fields a basket's record has after its key header (ROOT's TBasket).
struct BasketFields {
  int version = 0;
  std::int32_t entry_size = 0;  // bytes of one entry
  std::int32_t entries = 0;
  std::int32_t last = 0;  // where its buffer ends, from the record's start
  int flag = 0;           // which offset tables and buffer follow
};

// Reads the fields of a key header at the cursor, as they are.
KeyHeader read_key_fields(ByteCursor& in);

// Reads a key header at the cursor and checks that its lengths make sense
// (positive, the header inside the record, the object not shorter than what is
// stored).
KeyHeader read_key_header(ByteCursor& in);

// Reads a basket's fields at the cursor, right after its key header.
BasketFields read_basket_fields(ByteCursor& in);

}  // namespace qel_root_subset
