#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "ByteBuffer.h"
#include "ByteSink.h"
#include "Compression.h"
#include "FileFrame.h"
#include "KeyHeader.h"

namespace root_writer {

using UUID = std::array<std::uint8_t, kUUIDBytes>;

// A new random UUID, for a file or a directory.
UUID random_uuid();

// The records of one file as its assembler writes them: each record goes
// where the file ends, its key dated with the file's time and set to the
// offset it starts at (and the key version that offset needs); the file
// header and directory records are written over their places at the end.
class FileRecords {
 public:
  FileRecords(ByteSink& sink, const Compression& compression, std::uint64_t big_file_start,
              std::time_t creation_time, bool utc_dates = false);

  std::uint64_t position() const { return position_; }  // where the next record starts
  std::uint32_t datime() const { return datime_; }

  // A key for the next record, in the directory whose record is at `seek_pdir`.
  KeyHeader make_key(const std::string& class_name, const std::string& name,
                     const std::string& title, std::uint64_t seek_pdir) const;
  // Writes a record of `object` (which starts with room for the key) at the
  // end of the file; compresses it if allowed and smaller. Returns its key.
  KeyHeader write_record(KeyHeader key, ByteBuffer object, bool may_compress);
  void append(const std::uint8_t* data, std::size_t size);
  void append(const ByteBuffer& bytes) { append(bytes.data(), bytes.size()); }

  // Starts the file: room for its header, then the top directory's record
  // (the file's name and title, room for its directory record). Returns the
  // record's bytes up to the directory record (the header's nbytes_name).
  std::int32_t write_top_directory(const std::string& name, const std::string& title);
  // Writes the free-segments record, keyed as the top directory is.
  KeyHeader write_free_segments(const std::string& name, const std::string& title);
  // Writes the file header over the room left for it, for a file that ends here.
  void overwrite_header(const KeyHeader& free_segments, const KeyHeader& streamer_info,
                        std::int32_t nbytes_name, const UUID& uuid);
  // Writes the directory record of the directory whose record is at
  // `seek_dir` over its place, `nbytes_name` bytes into that record, naming
  // its keys list `keys`.
  void overwrite_directory(std::uint64_t seek_dir, std::uint64_t seek_parent,
                           std::int32_t nbytes_name, const UUID& uuid, const KeyHeader& keys);
  // Ends a file whose top directory (at kFirstRecord, named `name` and
  // `title`, `nbytes_name` as write_top_directory() gave it) holds the one
  // object keyed `only`: its keys list, the free segments, then the header
  // and the directory record over their places.
  void finish_one_object_file(const KeyHeader& only, const KeyHeader& streamer_info,
                              const std::string& name, const std::string& title,
                              std::int32_t nbytes_name, const UUID& uuid);

 private:
  ByteSink& sink_;
  Compression compression_;
  std::uint64_t big_file_start_;
  std::uint32_t datime_;
  std::uint64_t position_ = 0;
};

}  // namespace root_writer
