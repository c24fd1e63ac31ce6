#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "ByteBuffer.h"
#include "root-format/RecordLayout.h"

namespace root_writer {

// Past this offset ROOT stores file pointers in 8 bytes: keys, the header, the
// directory record and free segments switch to their large forms.
constexpr std::uint64_t kStartBigFile = 2000000000;

// The key header in front of every record.
struct KeyHeader {
  std::int32_t nbytes = 0;   // key header + stored object bytes
  std::int16_t version = 4;  // +1000: 8-byte seek pointers
  std::int32_t objlen = 0;   // the object's bytes before compression
  std::uint32_t datime = 0;
  std::int16_t cycle = 1;
  std::uint64_t seek_key = 0;  // the record's own offset
  std::uint64_t seek_pdir = 0;
  std::string class_name, name, title;  // of the object the record holds
  // Bytes that follow the key header's own fields but count in its length
  // (a basket's header).
  std::size_t extra_length = 0;

  bool large() const { return root_format::has_large_offsets(version); }
  // Bytes of the header itself (KeyLen), extra_length included.
  std::size_t length() const;
  // Appends the header's own fields (without the extra bytes).
  void write(ByteBuffer& out) const;
  // Writes the header's bytes over the first length() bytes of `record`.
  void write_into(std::uint8_t* record) const;
};

// TKey's class version; records that start past `big_file_start` use its large form.
std::int16_t key_version_at(std::uint64_t offset, std::uint64_t big_file_start);

// ROOT's packed date and time: (year-1995)<<26 | month<<22 | day<<17 |
// hour<<12 | minute<<6 | second, in local time (in UTC when `utc`, so that a
// fixed time gives the same bytes in every time zone).
std::uint32_t datime_of(std::time_t when, bool utc = false);

}  // namespace root_writer
