/*
 * Writes a file of objects held in a tree of directories, appending records in order and keeping
 * each directory's keys in memory until the end. The constructor starts the file; make_directory
 * and write_object append a record and note its key with the directory it belongs to. close() then
 * writes the keys lists, streamer info and free segments, and fills in the places left for the
 * directory records and the header. A Directory is an index into directories_, with 0 the top one.
 * Once close() has begun, further calls throw.
 */
#include "ObjectsFileWriter.h"

#include <stdexcept>

namespace root_writer {

namespace {

// The key class of a subdirectory and of its keys list: ROOT names its
// directories TDirectory on file.
constexpr const char* kDirectoryClass = "TDirectory";

}  // namespace

ObjectsFileWriter::ObjectsFileWriter(ByteSink& sink, ObjectsFileOptions options)
    : options_(std::move(options)),
      records_(sink, options_.compression, options_.big_file_start, options_.creation_time) {
  DirectoryState top;
  top.name = options_.file_name;
  top.title = options_.file_title;
  top.seek_dir = kFirstRecord;
  // The header and the top directory record are written again by close().
  top.nbytes_name = records_.write_top_directory(top.name, top.title);
  directories_.push_back(std::move(top));
}

ObjectsFileWriter::Directory ObjectsFileWriter::make_directory(const std::string& name,
                                                               const std::string& title,
                                                               Directory parent) {
  if (closed_) throw std::logic_error("the file is closed already");
  DirectoryState d;
  d.name = name;
  d.title = title;
  // at() throws for an unknown parent before anything is written.
  d.seek_parent = directories_.at(parent).seek_dir;
  // A subdirectory's record is its key, then its directory record, filled in
  // by close() once its keys are written.
  const KeyHeader key = records_.make_key(kDirectoryClass, name, title, d.seek_parent);
  // Read before write_record moves the end of the file on, as this is where the record will start.
  d.seek_dir = records_.position();
  d.nbytes_name = static_cast<std::int32_t>(key.length());
  ByteBuffer record(key.length());
  record.bytes().resize(record.size() + kDirectoryRecordBytes, 0);
  // Compression is off because close() overwrites the zeros in place, at a fixed distance into the
  // record.
  directories_[parent].keys.push_back(records_.write_record(key, std::move(record), false));
  directories_.push_back(std::move(d));
  return directories_.size() - 1;
}

KeyHeader ObjectsFileWriter::write_object(Directory directory, const std::string& class_name,
                                          const std::string& name, const std::string& title,
                                          const std::function<void(ObjectWriter&)>& stream) {
  if (closed_) throw std::logic_error("the file is closed already");
  DirectoryState& d = directories_.at(directory);
  const KeyHeader key = records_.make_key(class_name, name, title, d.seek_dir);
  ByteBuffer object(key.length());
  ObjectWriter w(object);
  // The callback appends after the room left for the key, so class tags count from the record's
  // first byte.
  stream(w);
  d.keys.push_back(records_.write_record(key, std::move(object), true));
  return d.keys.back();
}

void ObjectsFileWriter::write_keys(const DirectoryState& d, bool top) {
  const KeyHeader key =
      records_.make_key(top ? "TFile" : kDirectoryClass, d.name, d.title, d.seek_dir);
  ByteBuffer keys(key.length());
  keys.i32(static_cast<std::int32_t>(d.keys.size()));
  for (const auto& k : d.keys) k.write(keys);
  const KeyHeader written = records_.write_record(key, std::move(keys), false);
  // The directory record names the keys list, whose place is known only once that list is written.
  records_.overwrite_directory(d.seek_dir, d.seek_parent, d.nbytes_name, d.uuid, written);
}

void ObjectsFileWriter::close(const std::vector<ClassSpec>& classes) {
  if (closed_) throw std::logic_error("the file is closed already");
  // Set first, so a close() that fails partway cannot be run again.
  closed_ = true;
  // Index 0, the top directory, waits until the streamer info is written.
  for (std::size_t i = 1; i < directories_.size(); ++i) write_keys(directories_[i], false);

  const DirectoryState& top = directories_.front();
  KeyHeader info = records_.make_key("TList", "StreamerInfo", "Doubly linked list", kFirstRecord);
  info = records_.write_record(info, streamer_info_list(classes, info.length()), true);
  write_keys(top, true);
  const KeyHeader free_segments = records_.write_free_segments(top.name, top.title);
  // Comes last because the header describes a file that ends here and needs the keys of both the
  // streamer info and the free segments.
  records_.overwrite_header(free_segments, info, top.nbytes_name, top.uuid);
}

}  // namespace root_writer
