#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "Compression.h"
#include "FileRecords.h"
#include "KeyHeader.h"
#include "ObjectWriter.h"
#include "StreamerInfoRecord.h"

namespace root_writer {

struct ObjectsFileOptions {
  std::string file_name;  // as the top directory records it
  std::string file_title;
  Compression compression;
  // Offsets past this use ROOT's 8-byte layouts; lowered only to exercise
  // those layouts on small files.
  std::uint64_t big_file_start = kStartBigFile;
  std::time_t creation_time = std::time(nullptr);
};

// Writes a ROOT file of objects (histograms, graphs...) in directories: each
// object is one record, written to the sink as it is given; close() writes
// each directory's keys list and record, the streamer-info record, the free
// segments, then the file header. Nothing is complete before close() returns.
class ObjectsFileWriter {
 public:
  using Directory = std::size_t;
  static constexpr Directory kTop = 0;

  ObjectsFileWriter(ByteSink& sink, ObjectsFileOptions options);
  ObjectsFileWriter(const ObjectsFileWriter&) = delete;
  ObjectsFileWriter& operator=(const ObjectsFileWriter&) = delete;

  // A subdirectory `name` of `parent`.
  Directory make_directory(const std::string& name, const std::string& title,
                           Directory parent = kTop);
  // Writes an object of `class_name` as a record in `directory`: `stream`
  // writes the object in place (its streamer's bytes) through the record's
  // object writer. Returns the record's key.
  KeyHeader write_object(Directory directory, const std::string& class_name,
                         const std::string& name, const std::string& title,
                         const std::function<void(ObjectWriter&)>& stream);
  // Completes the file; `classes` are the streamer-info record's
  // descriptions: every class version the objects stream.
  void close(const std::vector<ClassSpec>& classes);

 private:
  struct DirectoryState {
    std::string name;
    std::string title;
    std::uint64_t seek_dir = 0;  // its record
    std::uint64_t seek_parent = 0;
    std::int32_t nbytes_name = 0;  // from its record's start to its directory record
    UUID uuid = random_uuid();
    std::vector<KeyHeader> keys;  // of what it holds, in the order written
  };

  // Writes `d`'s keys list, then its directory record over its place.
  void write_keys(const DirectoryState& d, bool top);

  ObjectsFileOptions options_;
  FileRecords records_;
  std::vector<DirectoryState> directories_;
  bool closed_ = false;
};

}  // namespace root_writer
