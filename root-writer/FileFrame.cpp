/*
 * Builds the bytes that surround the objects of a ROOT file: header, directory record,
 * free-segments object and a record's finished key. The first three choose between 4- and 8-byte
 * file offsets by comparing with big_file_start, so one file must use one threshold throughout.
 * Results go back to the caller, who places them in the file.
 */
#include "FileFrame.h"
#include "root-format/RecordLayout.h"

#include <optional>
#include <vector>

namespace root_writer {

namespace {

constexpr std::int32_t kFileVersion = 62004;  // ROOT 6.20/04 wrote these class versions
using root_format::kDirectoryVersion;
using root_format::kLargeFileVersion;
using root_format::kLargeOffset;
using root_format::kUuidVersion;
constexpr std::size_t kSmallestCompressedObject = 257;  // ROOT leaves short objects raw
constexpr std::uint64_t kFreeSpanOfBigFile = 1000000000;

}  // namespace

// The three offsets share one width, so the header takes 63 bytes in small form and 75 in large,
// both within the 100 before kFirstRecord.
ByteBuffer file_header(const FileHeaderFields& f) {
  const bool large_file = f.end > f.big_file_start;
  ByteBuffer header;
  header.raw("root", 4);
  header.i32(kFileVersion + (large_file ? kLargeFileVersion : 0));
  header.i32(static_cast<std::int32_t>(kFirstRecord));
  const auto pointer = [&](std::uint64_t v) {
    if (large_file) {
      header.u64(v);
    } else {
      header.u32(static_cast<std::uint32_t>(v));
    }
  };
  pointer(f.end);
  pointer(f.seek_free);
  header.i32(f.nbytes_free);
  header.i32(1);  // free segments
  header.i32(f.nbytes_name);
  header.u8(large_file ? 8 : 4);
  header.i32(f.compress);
  pointer(f.seek_info);
  header.i32(f.nbytes_info);
  header.i16(kUuidVersion);
  header.raw(f.uuid, kUUIDBytes);
  return header;
}

ByteBuffer directory_record(const DirectoryFields& f) {
  const bool large = f.seek_keys > f.big_file_start;
  ByteBuffer directory;
  directory.i16(kDirectoryVersion + (large ? kLargeOffset : 0));
  directory.u32(f.datime);  // created
  directory.u32(f.datime);  // modified
  directory.i32(f.nbytes_keys);
  directory.i32(f.nbytes_name);
  if (large) {
    directory.u64(f.seek_dir);
    directory.u64(f.seek_parent);
    directory.u64(f.seek_keys);
  } else {
    directory.u32(static_cast<std::uint32_t>(f.seek_dir));
    directory.u32(static_cast<std::uint32_t>(f.seek_parent));
    directory.u32(static_cast<std::uint32_t>(f.seek_keys));
  }
  directory.i16(kUuidVersion);
  directory.raw(f.uuid, kUUIDBytes);
  // The small form fills 48 bytes and the large all 60; one padded size lets the record be
  // overwritten in place once the keys' position is known.
  directory.bytes().resize(kDirectoryRecordBytes, 0);
  return directory;
}

ByteBuffer free_segments_object(std::uint64_t position, std::size_t key_length,
                                std::uint64_t big_file_start) {
  bool large = false;
  // The form sets the record's length, which moves the end it must state. With a 50-byte key at
  // 1999999945 and a threshold of 2000000000, the small form would end at 2000000005, so a second
  // pass takes the large form, ending at 2000000013. Growth cannot undo the choice, so one retry
  // is enough.
  for (;;) {
    const std::size_t segment_bytes = large ? 18 : 10;
    const std::uint64_t end = position + key_length + segment_bytes;
    const std::uint64_t last = end <= big_file_start ? kStartBigFile : end + kFreeSpanOfBigFile;
    const bool needs_large = last > big_file_start;
    if (needs_large != large) {
      large = needs_large;
      continue;
    }
    ByteBuffer record(key_length);
    if (large) {
      record.i16(1001);
      record.u64(end);
      record.u64(last);
    } else {
      record.i16(1);
      record.u32(static_cast<std::uint32_t>(end));
      record.u32(static_cast<std::uint32_t>(last));
    }
    return record;
  }
}

KeyHeader seal_record(KeyHeader key, ByteBuffer& object, bool may_compress,
                      const Compression& compression) {
  const std::size_t key_length = key.length();
  const std::size_t objlen = object.size() - key_length;
  key.objlen = static_cast<std::int32_t>(objlen);
  std::optional<std::vector<std::uint8_t>> compressed;
  if (may_compress && objlen >= kSmallestCompressedObject) {
    compressed = compress_blocks(object.data() + key_length, objlen, compression);
  }
  // objlen keeps the raw size while nbytes counts what is stored: a 60-byte key and 1000 bytes
  // packed into 400 give objlen 1000 and nbytes 460. Readers recognise a compressed object by that
  // difference.
  if (compressed) {
    key.nbytes = static_cast<std::int32_t>(key_length + compressed->size());
    object.bytes().resize(key_length);
    object.raw(compressed->data(), compressed->size());
  } else {
    key.nbytes = static_cast<std::int32_t>(object.size());
  }
  key.write_into(object.bytes().data());
  return key;
}

}  // namespace root_writer
