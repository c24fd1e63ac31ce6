#include "root-io/records/RootFile.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "root-format/RecordLayout.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/Decompression.h"
#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

namespace {

// The smallest offset at which ROOT accepts a record.
constexpr std::uint64_t kFirstRecord = 64;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw RootFileError(path + ": " + what);
}

FileHeader read_header(const FileBytes& bytes) {
  const std::string& path = bytes.path();
  std::vector<std::uint8_t> data;
  const std::size_t want = bytes.size() < 128 ? static_cast<std::size_t>(bytes.size()) : 128;
  bytes.read(0, want, data, "the file header");
  if (want < 4 || std::memcmp(data.data(), "root", 4) != 0)
    fail(path, "not a ROOT file (it does not begin with 'root')");
  const std::string where = path + ": the file header";
  ByteCursor in(data.data(), data.size(), 0, where);
  FileHeader h;
  in.skip(4);
  h.version = in.i32();
  const bool wide = root_format::is_large_file_version(h.version);
  h.begin = in.u32();
  h.end = wide ? in.u64() : in.u32();
  wide ? in.u64() : in.u32();  // free segments: only for writing
  in.skip(8);                  // their length and count
  h.nbytes_name = in.i32();
  const int units = in.u8();
  h.compress = in.i32();
  h.seek_info = wide ? in.u64() : in.u32();
  h.nbytes_info = in.i32();
  const std::uint64_t header_end = in.pos();
  // The header's own fields are as wide as its version says; some writers
  // give a large-file header 4 as its pointer size, which no reader uses.
  if (units != 4 && units != 8)
    fail(path, "the header gives " + std::to_string(units) +
                   "-byte pointers (ROOT writes 4 or 8): it is damaged");
  if (h.begin < header_end || h.begin > h.end)
    fail(path, "the header puts the first record at byte " + std::to_string(h.begin) +
                   " and the end at byte " + std::to_string(h.end) + ": it is damaged");
  if (h.end > bytes.size())
    fail(path, "is truncated at " + std::to_string(bytes.size()) + " bytes: its header says " +
                   std::to_string(h.end));
  if (h.nbytes_name < 10 || h.nbytes_name > 10000 ||
      h.begin + static_cast<std::uint64_t>(h.nbytes_name) > h.end)
    fail(path, "the header gives the top directory a name record of " +
                   std::to_string(h.nbytes_name) + " bytes: it is damaged");
  return h;
}

}  // namespace

KeyHeader read_key_at(const FileBytes& bytes, std::uint64_t offset, const std::string& what) {
  if (offset < kFirstRecord || offset >= bytes.size())
    fail(bytes.path(), what + ": points to byte " + std::to_string(offset) +
                           ", outside the file (" + std::to_string(bytes.size()) +
                           " bytes): the file is damaged");
  // A key header's three strings may each be up to 32 kB long: read 1 kB, and
  // again at the header's own length (KeyLen, bytes 14-15) when it is longer.
  const std::uint64_t left = bytes.size() - offset;
  std::size_t want = left < 1024 ? static_cast<std::size_t>(left) : 1024;
  std::vector<std::uint8_t> data;
  bytes.read(offset, want, data, what);
  if (data.size() >= 16) {
    const std::size_t key_length = std::size_t{data[14]} << 8 | data[15];
    if (key_length > want && key_length < 0x8000) {
      want = key_length < left ? key_length : static_cast<std::size_t>(left);
      bytes.read(offset, want, data, what);
    }
  }
  const std::string where = bytes.path() + ": " + what;
  ByteCursor in(data.data(), data.size(), offset, where);
  return read_key_header(in);
}

RootFile::RootFile(const std::string& path) : RootFile(std::make_shared<FileBytes>(path)) {}

RootFile::RootFile(std::shared_ptr<FileBytes> bytes)
    : bytes_(std::move(bytes)), header_(read_header(*bytes_)) {
  top_ = read_directory(header_.begin + static_cast<std::uint64_t>(header_.nbytes_name),
                        header_.begin, "the top directory");
}

Record RootFile::read_record(std::uint64_t offset, const std::string& what, std::int32_t nbytes,
                             RecordLength length) const {
  return qel_root_subset::read_record(*bytes_, offset, what, nbytes, length);
}

Record read_record(const FileBytes& bytes, std::uint64_t offset, const std::string& what,
                   std::int32_t nbytes, RecordLength length) {
  const std::string& path = bytes.path();
  Record record;
  record.offset = offset;
  record.key = read_key_at(bytes, offset, what);
  KeyHeader& key = record.key;
  const std::string where = path + ": " + what + " (record at byte " + std::to_string(offset) + ")";
  if (length == RecordLength::owner) {
    // Some writers leave the header's own length and place unset here; the
    // owner's length is checked against the file and the header's lengths.
    key.nbytes = nbytes;
    key.seek_key = offset;
    if (offset + static_cast<std::uint64_t>(nbytes) > bytes.size() || key.key_length > key.nbytes ||
        key.object_length < key.nbytes - key.key_length)
      fail(path, what + ": the record at byte " + std::to_string(offset) + " of " +
                     std::to_string(nbytes) + " bytes does not hold a header of " +
                     std::to_string(key.key_length) + " bytes and its object of " +
                     std::to_string(key.object_length) + ": the file is damaged");
  }
  if (nbytes > 0 && key.nbytes != nbytes)
    fail(path, what + ": the record at byte " + std::to_string(offset) + " is " +
                   std::to_string(key.nbytes) + " bytes long, its owner says " +
                   std::to_string(nbytes) + ": the file is damaged");
  if (key.seek_key != offset)
    fail(path, what + ": the record at byte " + std::to_string(offset) + " says it is at byte " +
                   std::to_string(key.seek_key) + ": the file is damaged");
  std::vector<std::uint8_t> stored;
  bytes.read(offset, static_cast<std::size_t>(key.nbytes), stored, what);
  const auto key_length = static_cast<std::size_t>(key.key_length);
  if (!key.compressed()) {
    record.buffer = std::move(stored);
    return record;
  }
  check_compressed_sizes(stored.data() + key_length, stored.size() - key_length,
                         static_cast<std::size_t>(key.object_length), where);
  record.buffer.assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(key_length));
  decompress_record(stored.data() + key_length, stored.size() - key_length, record.buffer,
                    static_cast<std::size_t>(key.object_length), where);
  return record;
}

RootFile::Directory RootFile::read_directory(std::uint64_t at, std::uint64_t seek_dir,
                                             const std::string& what) const {
  std::vector<std::uint8_t> data;
  const std::uint64_t left = bytes_->size() - (at < bytes_->size() ? at : bytes_->size());
  bytes_->read(at, left < 60 ? static_cast<std::size_t>(left) : 60, data, what);
  const std::string where = path() + ": " + what;
  ByteCursor in(data.data(), data.size(), at, where);
  Directory d;
  const int version = in.i16();
  in.skip(8);  // creation and modification dates
  d.nbytes_keys = in.i32();
  in.skip(4);  // the name record's length
  const bool wide = root_format::has_large_offsets(version);
  d.seek_dir = wide ? in.u64() : in.u32();
  wide ? in.u64() : in.u32();  // the parent
  d.seek_keys = wide ? in.u64() : in.u32();
  if (d.seek_dir != seek_dir)
    in.fail("the directory record says it belongs at byte " + std::to_string(d.seek_dir) +
            ", not " + std::to_string(seek_dir) + ": the file is damaged");
  if (d.seek_keys == 0)
    fail(path(), what + " has no list of keys: the file was not closed; recover it with ROOT");
  return d;
}

std::vector<KeyHeader> RootFile::read_keys(const Directory& directory,
                                           const std::string& what) const {
  // ROOT reads a keys list at the length its directory gives, whatever the
  // list's own header says of its length and place.
  const Record record = read_record(directory.seek_keys, "the keys of " + what,
                                    directory.nbytes_keys, RecordLength::owner);
  const std::string where = path() + ": the keys of " + what;
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  in.seek(static_cast<std::size_t>(record.key.key_length));
  const std::int32_t count = in.i32();
  if (count < 0) in.fail("a negative number of keys: the file is damaged");
  std::vector<KeyHeader> keys;
  for (std::int32_t i = 0; i < count; ++i) {
    // An entry copies its record's header, but old writers list a directory
    // under another class name than its record gives, with the record's own
    // header length: only where and how long the record is is checked here,
    // the rest when the record itself is read.
    KeyHeader key = read_key_fields(in);
    if (key.nbytes <= 0)
      in.fail("key '" + key.name + "' gives its record " + std::to_string(key.nbytes) +
              " bytes: the file is damaged");
    if (key.seek_key < kFirstRecord || key.seek_key >= bytes_->size() ||
        key.seek_key + static_cast<std::uint64_t>(key.nbytes) > bytes_->size())
      in.fail("key '" + key.name + "' points to a record at byte " + std::to_string(key.seek_key) +
              " of " + std::to_string(key.nbytes) + " bytes, past the end of the file (" +
              std::to_string(bytes_->size()) + " bytes): the file is truncated or damaged");
    keys.push_back(std::move(key));
  }
  return keys;
}

std::optional<KeyHeader> RootFile::find_key(const std::string& key_path) const {
  Directory directory = top_;
  std::string what = "the top directory";
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = key_path.find('/', from);
    const std::string name =
        key_path.substr(from, slash == std::string::npos ? slash : slash - from);
    std::optional<KeyHeader> best;
    for (auto& key : read_keys(directory, what)) {
      if (key.name != name) continue;
      // A negative cycle on file means "keep"; the cycle is its size.
      if (!best || std::abs(key.cycle) > std::abs(best->cycle)) best = std::move(key);
    }
    if (slash == std::string::npos || !best) return best;
    if (best->class_name != "TDirectory" && best->class_name != "TDirectoryFile")
      fail(path(),
           "'" + key_path.substr(0, slash) + "' is a " + best->class_name + ", not a directory");
    what = "directory '" + key_path.substr(0, slash) + "'";
    directory = read_subdirectory(*best, what);
    from = slash + 1;
  }
}

std::vector<KeyHeader> RootFile::directory_keys(const KeyHeader& directory) const {
  const std::string what = "directory '" + directory.name + "'";
  if (directory.class_name != "TDirectory" && directory.class_name != "TDirectoryFile")
    fail(path(), "'" + directory.name + "' is a " + directory.class_name + ", not a directory");
  return read_keys(read_subdirectory(directory, what), what);
}

RootFile::Directory RootFile::read_subdirectory(const KeyHeader& entry,
                                                const std::string& what) const {
  // A subdirectory's record is its key header followed by its directory
  // record (which must say where it belongs); the header's length is the
  // record's own, not the keys list's.
  const KeyHeader own = read_key_at(*bytes_, entry.seek_key, what);
  return read_directory(entry.seek_key + static_cast<std::uint64_t>(own.key_length), entry.seek_key,
                        what);
}

}  // namespace qel_root_subset
