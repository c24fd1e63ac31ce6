/*
 * Decodes key headers and basket fields from a cursor, in the order they are stored, so each call
 * leaves it just past what it read. The checked key reader wraps the unchecked one and fails
 * through the cursor when the lengths contradict each other.
 */
#include "root-io/records/KeyHeader.h"

#include "root-format/RecordLayout.h"
#include "root-io/bytes/ByteCursor.h"

namespace qel_root_subset {

KeyHeader read_key_fields(ByteCursor& in) {
  KeyHeader key;
  key.nbytes = in.i32();
  key.version = in.i16();
  key.object_length = in.i32();
  key.datime = in.u32();
  key.key_length = in.i16();
  key.cycle = in.i16();
  // The version must be known by now: a wrong width for the two pointers would shift the strings
  // after them by 8 bytes.
  const bool wide = root_format::has_large_offsets(key.version);
  key.seek_key = wide ? in.u64() : in.u32();
  // The top 16 bits of a wide directory pointer hold a process-id offset.
  key.seek_directory = wide ? in.u64() & 0xFFFFFFFFFFFFull : in.u32();
  key.class_name = in.tstring();
  key.name = in.tstring();
  key.title = in.tstring();
  return key;
}

KeyHeader read_key_header(ByteCursor& in) {
  const std::size_t start = in.pos();
  KeyHeader key = read_key_fields(in);
  // Measured rather than assumed, since the three strings vary in length.
  const auto header_bytes = static_cast<std::int64_t>(in.pos() - start);
  if (key.nbytes <= 0 || key.key_length <= 0 || key.object_length < 0)
    in.fail("a key with a negative or zero length (Nbytes " + std::to_string(key.nbytes) +
            ", KeyLen " + std::to_string(key.key_length) + ", ObjLen " +
            std::to_string(key.object_length) + ")");
  if (key.key_length < header_bytes || key.key_length > key.nbytes)
    in.fail("key length " + std::to_string(key.key_length) + " does not fit a header of " +
            std::to_string(header_bytes) + " bytes in a record of " + std::to_string(key.nbytes));
  // With Nbytes 300 and KeyLen 60, 240 bytes are stored: ObjLen 240 means uncompressed, 900
  // compressed, and 200 fails. The checks above keep this difference from going negative.
  if (key.object_length < key.nbytes - key.key_length)
    in.fail("object length " + std::to_string(key.object_length) + " is shorter than the " +
            std::to_string(key.nbytes - key.key_length) + " bytes stored");
  return key;
}

BasketFields read_basket_fields(ByteCursor& in) {
  BasketFields basket;
  basket.version = in.i16();
  in.i32();  // buffer size while filling
  basket.entry_size = in.i32();
  // A negative entry size says that I/O bits follow it.
  if (basket.entry_size < 0) {
    basket.entry_size = -basket.entry_size;
    // Its value is dropped, but it must be consumed or the fields below would start one byte
    // early.
    in.u8();
  }
  // Entries and last are returned as stored, without a range check.
  basket.entries = in.i32();
  basket.last = in.i32();
  basket.flag = in.u8();
  return basket;
}

}  // namespace qel_root_subset
