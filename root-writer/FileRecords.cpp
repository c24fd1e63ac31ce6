/*
 * Lays a file out front to back: a record gets a key for the current position, is sealed and
 * appended, and moves position_ on. The header and top directory need positions known only later,
 * so write_top_directory reserves their space first and the overwrite calls fill it in after the
 * records they point to.
 */
#include "FileRecords.h"

#include <random>

namespace root_writer {

UUID random_uuid() {
  std::random_device random;
  UUID uuid;
  for (auto& b : uuid) b = static_cast<std::uint8_t>(random());
  return uuid;
}

FileRecords::FileRecords(ByteSink& sink, const Compression& compression,
                         std::uint64_t big_file_start, std::time_t creation_time, bool utc_dates)
    : sink_(sink),
      compression_(compression),
      big_file_start_(big_file_start),
      datime_(datime_of(creation_time, utc_dates)) {}

// The key holds position_ as it is now, so its record must be the next one appended. Its lengths
// stay unset until seal_record.
KeyHeader FileRecords::make_key(const std::string& class_name, const std::string& name,
                                const std::string& title, std::uint64_t seek_pdir) const {
  KeyHeader key;
  key.version = key_version_at(position_, big_file_start_);
  key.datime = datime_;
  key.seek_key = position_;
  key.seek_pdir = seek_pdir;
  key.class_name = class_name;
  key.name = name;
  key.title = title;
  return key;
}

// Callers that refer to the record later need the returned key, since the one they passed in lacks
// the final lengths.
KeyHeader FileRecords::write_record(KeyHeader key, ByteBuffer object, bool may_compress) {
  key = seal_record(std::move(key), object, may_compress, compression_);
  append(object);
  return key;
}

void FileRecords::append(const std::uint8_t* data, std::size_t size) {
  sink_.append(data, size);
  position_ += size;
}

std::int32_t FileRecords::write_top_directory(const std::string& name, const std::string& title) {
  // Reserves bytes 0 to 99 for the header, so the first key lands at kFirstRecord.
  append(ByteBuffer(kFirstRecord));
  const KeyHeader key = make_key("TFile", name, title, 0);
  ByteBuffer record(key.length());
  record.tstring(name);
  record.tstring(title);
  // Taken before the padding, this is the directory's offset within its record: a 50-byte key and
  // 8 bytes of strings give 58, putting the directory at 100 + 58 = 158.
  const auto nbytes_name = static_cast<std::int32_t>(record.size());
  record.bytes().resize(record.size() + kDirectoryRecordBytes, 0);
  write_record(key, std::move(record), false);
  return nbytes_name;
}

// Must be the last record: its free segment starts where this record itself ends, a position
// computed for an uncompressed object.
KeyHeader FileRecords::write_free_segments(const std::string& name, const std::string& title) {
  const KeyHeader key = make_key("TFile", name, title, kFirstRecord);
  return write_record(key, free_segments_object(position_, key.length(), big_file_start_), false);
}

void FileRecords::overwrite_header(const KeyHeader& free_segments, const KeyHeader& streamer_info,
                                   std::int32_t nbytes_name, const UUID& uuid) {
  FileHeaderFields header;
  // position_ equals the file's size only once the last record has been appended.
  header.end = position_;
  header.seek_free = free_segments.seek_key;
  header.nbytes_free = free_segments.nbytes;
  header.nbytes_name = nbytes_name;
  header.compress = compression_.setting();
  header.seek_info = streamer_info.seek_key;
  header.nbytes_info = streamer_info.nbytes;
  header.uuid = uuid.data();
  header.big_file_start = big_file_start_;
  const ByteBuffer bytes = file_header(header);
  sink_.overwrite(0, bytes.data(), bytes.size());
}

void FileRecords::overwrite_directory(std::uint64_t seek_dir, std::uint64_t seek_parent,
                                      std::int32_t nbytes_name, const UUID& uuid,
                                      const KeyHeader& keys) {
  DirectoryFields fields;
  fields.datime = datime_;
  fields.nbytes_keys = keys.nbytes;
  fields.nbytes_name = nbytes_name;
  fields.seek_dir = seek_dir;
  fields.seek_parent = seek_parent;
  fields.seek_keys = keys.seek_key;
  fields.uuid = uuid.data();
  fields.big_file_start = big_file_start_;
  const ByteBuffer bytes = directory_record(fields);
  sink_.overwrite(seek_dir + static_cast<std::uint64_t>(nbytes_name), bytes.data(), bytes.size());
}

void FileRecords::finish_one_object_file(const KeyHeader& only, const KeyHeader& streamer_info,
                                         const std::string& name, const std::string& title,
                                         std::int32_t nbytes_name, const UUID& uuid) {
  KeyHeader keys_key = make_key("TFile", name, title, kFirstRecord);
  ByteBuffer keys(keys_key.length());
  // The keys list is a count followed by the keys themselves; `only` must be a key that
  // write_record returned, with its lengths set.
  keys.i32(1);
  only.write(keys);
  keys_key = write_record(keys_key, std::move(keys), false);
  const KeyHeader free_segments = write_free_segments(name, title);
  overwrite_header(free_segments, streamer_info, nbytes_name, uuid);
  overwrite_directory(kFirstRecord, 0, nbytes_name, uuid, keys_key);
}

}  // namespace root_writer
