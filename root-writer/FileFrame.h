#pragma once

#include <cstddef>
#include <cstdint>

#include "ByteBuffer.h"
#include "Compression.h"
#include "KeyHeader.h"

namespace root_writer {

// The parts every ROOT file has around its objects, shared by the file
// assemblers: the header at offset 0, directory records, the free-segments
// record, and the sealing of a record (its key filled in, its object
// compressed when that pays).

// Where the top directory's record starts.
constexpr std::uint64_t kFirstRecord = 100;
// The bytes of a directory record, small or large form.
constexpr std::size_t kDirectoryRecordBytes = 60;
constexpr std::size_t kUUIDBytes = 16;

struct FileHeaderFields {
  std::uint64_t end = 0;  // the file's size
  std::uint64_t seek_free = 0;
  std::int32_t nbytes_free = 0;
  std::int32_t nbytes_name = 0;  // the top key's length and the file's name and title
  std::int32_t compress = 0;
  std::uint64_t seek_info = 0;
  std::int32_t nbytes_info = 0;
  const std::uint8_t* uuid = nullptr;  // kUUIDBytes
  std::uint64_t big_file_start = kStartBigFile;
};

// The file header, small or large as the file's end demands.
ByteBuffer file_header(const FileHeaderFields& fields);

struct DirectoryFields {
  std::uint32_t datime = 0;  // created and modified
  std::int32_t nbytes_keys = 0;
  std::int32_t nbytes_name = 0;
  std::uint64_t seek_dir = 0;  // the directory's own record
  std::uint64_t seek_parent = 0;
  std::uint64_t seek_keys = 0;
  const std::uint8_t* uuid = nullptr;  // kUUIDBytes
  std::uint64_t big_file_start = kStartBigFile;
};

// A directory record (TDirectoryFile version 5, +1000 when its keys list lies
// past the big-file threshold), padded to kDirectoryRecordBytes.
ByteBuffer directory_record(const DirectoryFields& fields);

// The free-segments record's object for a record at `position` whose key is
// `key_length` bytes: one segment from the file's end on, as ROOT leaves a
// closed file, up to 2000000000 or a billion bytes past the end of a big file.
ByteBuffer free_segments_object(std::uint64_t position, std::size_t key_length,
                                std::uint64_t big_file_start);

// Completes the record in `object` (which starts with room for `key`): sets
// the key's lengths, compresses the object when `may_compress`, the object is
// over 256 bytes and comes out smaller, and writes the key in front. Returns
// the key as written.
KeyHeader seal_record(KeyHeader key, ByteBuffer& object, bool may_compress,
                      const Compression& compression);

}  // namespace root_writer
