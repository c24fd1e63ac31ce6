#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "root-io/bytes/FileBytes.h"
#include "root-io/records/KeyHeader.h"

namespace qel_root_subset {

// The fixed header at the start of a ROOT file.
struct FileHeader {
  std::int32_t version = 0;  // ROOT's version; +1000000 for 8-byte pointers
  std::uint64_t begin = 0;   // the first record: the top directory's key
  std::uint64_t end = 0;     // the first byte after the last record
  std::int32_t nbytes_name = 0;
  std::int32_t compress = 0;    // the default setting for new objects only
  std::uint64_t seek_info = 0;  // the streamer-info record, 0 if none
  std::int32_t nbytes_info = 0;
};

// Whose length of a record is read: its header's, checked against what its
// owner says, or its owner's (a directory's for its keys list).
enum class RecordLength { header, owner };

// One record read whole: its key header and, in `buffer`, the key header's own
// bytes followed by the object, decompressed. Positions inside the object
// (object tags, basket offsets) count from the record's start, as in `buffer`.
struct Record {
  KeyHeader key;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> buffer;
};

// A ROOT file's records: its header, its directories and their keys, and any
// record by offset. Checks every length and pointer it follows against the
// file; a damaged byte throws RootFileError naming the file and the offset.
class RootFile {
 public:
  explicit RootFile(const std::string& path);
  // The file whose bytes `bytes` holds (FileBytes from memory, for one).
  explicit RootFile(std::shared_ptr<FileBytes> bytes);

  const std::string& path() const { return bytes_->path(); }
  const FileHeader& header() const { return header_; }
  std::shared_ptr<const FileBytes> bytes() const { return bytes_; }

  // Reads the record at `offset`; `what` names it in messages ("the tree
  // 'T'"). With `nbytes` above 0 the record must be that long, or, with
  // RecordLength::owner, is taken to be that long whatever its header says.
  Record read_record(std::uint64_t offset, const std::string& what, std::int32_t nbytes = 0,
                     RecordLength length = RecordLength::header) const;

  // The keys of the top directory, as its keys list holds them.
  std::vector<KeyHeader> top_keys() const { return read_keys(top_, "the top directory"); }

  // The key at `path` ("name", or "dir/sub/name" through subdirectories), of
  // its highest cycle; nullopt when there is none.
  std::optional<KeyHeader> find_key(const std::string& path) const;

  // The keys of the subdirectory whose key is `directory` (one of this file's
  // keys, of class TDirectory), as its keys list holds them: the way to list a
  // subdirectory, or to find a name that holds a '/'.
  std::vector<KeyHeader> directory_keys(const KeyHeader& directory) const;

 private:
  struct Directory {
    std::uint64_t seek_dir = 0;
    std::uint64_t seek_keys = 0;
    std::int32_t nbytes_keys = 0;
  };

  // The directory record that starts at `at`.
  Directory read_directory(std::uint64_t at, std::uint64_t seek_dir, const std::string& what) const;
  std::vector<KeyHeader> read_keys(const Directory& directory, const std::string& what) const;
  // The directory record of the subdirectory that keys-list entry `entry` names.
  Directory read_subdirectory(const KeyHeader& entry, const std::string& what) const;

  std::shared_ptr<FileBytes> bytes_;
  FileHeader header_;
  Directory top_;
};

// Reads the key header at `offset` of `bytes` alone, without its object.
KeyHeader read_key_at(const FileBytes& bytes, std::uint64_t offset, const std::string& what);

// Reads the record at `offset` of `bytes` whole (see RootFile::read_record).
Record read_record(const FileBytes& bytes, std::uint64_t offset, const std::string& what,
                   std::int32_t nbytes = 0, RecordLength length = RecordLength::header);

}  // namespace qel_root_subset
