/*
 * Computes the size and bytes of a record's key, picks its version and packs its date. length()
 * must agree with what write() puts out plus the extra bytes, since the key stores its own length
 * and callers reserve that much room before the object.
 */
#include "KeyHeader.h"
#include "root-format/RecordLayout.h"

#include <algorithm>

namespace root_writer {

namespace {}  // namespace

std::size_t KeyHeader::length() const {
  // The two seek fields take 4 bytes each, or 8 in the large form, hence 26 or 34 fixed bytes.
  return (large() ? 34 : 26) + tstring_size(class_name.size()) + tstring_size(name.size()) +
         tstring_size(title.size()) + extra_length;
}

void KeyHeader::write(ByteBuffer& out) const {
  out.i32(nbytes);
  out.i16(version);
  out.i32(objlen);
  out.u32(datime);
  out.i16(static_cast<std::int16_t>(length()));
  out.i16(cycle);
  if (large()) {
    out.u64(seek_key);
    out.u64(seek_pdir);
  } else {
    out.u32(static_cast<std::uint32_t>(seek_key));
    out.u32(static_cast<std::uint32_t>(seek_pdir));
  }
  out.tstring(class_name);
  out.tstring(name);
  out.tstring(title);
}

void KeyHeader::write_into(std::uint8_t* record) const {
  ByteBuffer header;
  write(header);
  std::copy(header.bytes().begin(), header.bytes().end(), record);
}

std::int16_t key_version_at(std::uint64_t offset, std::uint64_t big_file_start) {
  using root_format::kKeyVersion;
  using root_format::kLargeOffset;
  // An offset equal to the limit still gets the small form.
  return offset > big_file_start ? kKeyVersion + kLargeOffset : kKeyVersion;
}

std::uint32_t datime_of(std::time_t when, bool utc) {
  std::tm t{};
  if (utc)
    gmtime_r(&when, &t);
  else
    localtime_r(&when, &t);
  // The year has six bits, enough for 1995 to 2058: 2024 is stored as 29.
  const auto year = static_cast<std::uint32_t>(t.tm_year + 1900 - 1995);
  return year << 26 | static_cast<std::uint32_t>(t.tm_mon + 1) << 22 |
         static_cast<std::uint32_t>(t.tm_mday) << 17 | static_cast<std::uint32_t>(t.tm_hour) << 12 |
         static_cast<std::uint32_t>(t.tm_min) << 6 | static_cast<std::uint32_t>(t.tm_sec);
}

}  // namespace root_writer
