#include "ObjectsFileWriter.h"

#include <random>
#include <stdexcept>

#include "FileFrame.h"

namespace root_writer {

namespace {

// The key class of a subdirectory and of its keys list: ROOT names its
// directories TDirectory on file.
constexpr const char* kDirectoryClass = "TDirectory";

}  // namespace

ObjectsFileWriter::ObjectsFileWriter(ByteSink& sink, ObjectsFileOptions options)
    : sink_(sink), options_(std::move(options)), datime_(datime_of(options_.creation_time)) {
  std::random_device random;
  DirectoryState top;
  top.name = options_.file_name;
  top.title = options_.file_title;
  top.seek_dir = kFirstRecord;
  for (auto& b : top.uuid) b = static_cast<std::uint8_t>(random());

  // The header and the top directory record are written again by close().
  append(ByteBuffer(kFirstRecord));
  const KeyHeader key = make_key("TFile", top.name, top.title, 0);
  ByteBuffer record(key.length());
  record.tstring(top.name);
  record.tstring(top.title);
  top.nbytes_name = static_cast<std::int32_t>(record.size());
  record.bytes().resize(record.size() + kDirectoryRecordBytes, 0);
  write_record(key, std::move(record), false);
  directories_.push_back(std::move(top));
}

KeyHeader ObjectsFileWriter::make_key(const std::string& class_name, const std::string& name,
                                      const std::string& title, std::uint64_t seek_pdir) const {
  KeyHeader key;
  key.version = key_version_at(position_, options_.big_file_start);
  key.datime = datime_;
  key.seek_key = position_;
  key.seek_pdir = seek_pdir;
  key.class_name = class_name;
  key.name = name;
  key.title = title;
  return key;
}

KeyHeader ObjectsFileWriter::write_record(KeyHeader key, ByteBuffer object, bool may_compress) {
  key = seal_record(std::move(key), object, may_compress, options_.compression);
  append(object);
  return key;
}

void ObjectsFileWriter::append(const ByteBuffer& bytes) {
  sink_.append(bytes.data(), bytes.size());
  position_ += bytes.size();
}

ObjectsFileWriter::Directory ObjectsFileWriter::make_directory(const std::string& name,
                                                               const std::string& title,
                                                               Directory parent) {
  if (closed_) throw std::logic_error("the file is closed already");
  DirectoryState d;
  d.name = name;
  d.title = title;
  d.seek_parent = directories_.at(parent).seek_dir;
  std::random_device random;
  for (auto& b : d.uuid) b = static_cast<std::uint8_t>(random());
  // A subdirectory's record is its key, then its directory record, filled in
  // by close() once its keys are written.
  const KeyHeader key = make_key(kDirectoryClass, name, title, d.seek_parent);
  d.seek_dir = position_;
  d.nbytes_name = static_cast<std::int32_t>(key.length());
  ByteBuffer record(key.length());
  record.bytes().resize(record.size() + kDirectoryRecordBytes, 0);
  directories_[parent].keys.push_back(write_record(key, std::move(record), false));
  directories_.push_back(std::move(d));
  return directories_.size() - 1;
}

KeyHeader ObjectsFileWriter::write_object(Directory directory, const std::string& class_name,
                                          const std::string& name, const std::string& title,
                                          const std::function<void(ObjectWriter&)>& stream) {
  if (closed_) throw std::logic_error("the file is closed already");
  DirectoryState& d = directories_.at(directory);
  const KeyHeader key = make_key(class_name, name, title, d.seek_dir);
  ByteBuffer object(key.length());
  ObjectWriter w(object);
  stream(w);
  d.keys.push_back(write_record(key, std::move(object), true));
  return d.keys.back();
}

KeyHeader ObjectsFileWriter::write_keys(const DirectoryState& d, bool top) {
  const KeyHeader key = make_key(top ? "TFile" : kDirectoryClass, d.name, d.title, d.seek_dir);
  ByteBuffer keys(key.length());
  keys.i32(static_cast<std::int32_t>(d.keys.size()));
  for (const auto& k : d.keys) k.write(keys);
  return write_record(key, std::move(keys), false);
}

void ObjectsFileWriter::overwrite_directory_record(const DirectoryState& d, const KeyHeader& keys) {
  DirectoryFields fields;
  fields.datime = datime_;
  fields.nbytes_keys = keys.nbytes;
  fields.nbytes_name = d.nbytes_name;
  fields.seek_dir = d.seek_dir;
  fields.seek_parent = d.seek_parent;
  fields.seek_keys = keys.seek_key;
  fields.uuid = d.uuid.data();
  fields.big_file_start = options_.big_file_start;
  const ByteBuffer record = directory_record(fields);
  sink_.overwrite(d.seek_dir + static_cast<std::uint64_t>(d.nbytes_name), record.data(),
                  record.size());
}

void ObjectsFileWriter::close(const std::vector<ClassSpec>& classes) {
  if (closed_) throw std::logic_error("the file is closed already");
  closed_ = true;
  for (std::size_t i = 1; i < directories_.size(); ++i)
    overwrite_directory_record(directories_[i], write_keys(directories_[i], false));

  const DirectoryState& top = directories_.front();
  KeyHeader info = make_key("TList", "StreamerInfo", "Doubly linked list", kFirstRecord);
  info = write_record(info, streamer_info_list(classes, info.length()), true);
  const KeyHeader keys = write_keys(top, true);

  const KeyHeader free_key = make_key("TFile", top.name, top.title, kFirstRecord);
  const KeyHeader free_segments = write_record(
      free_key, free_segments_object(position_, free_key.length(), options_.big_file_start), false);

  FileHeaderFields header;
  header.end = position_;
  header.seek_free = free_segments.seek_key;
  header.nbytes_free = free_segments.nbytes;
  header.nbytes_name = top.nbytes_name;
  header.compress = options_.compression.setting();
  header.seek_info = info.seek_key;
  header.nbytes_info = info.nbytes;
  header.uuid = top.uuid.data();
  header.big_file_start = options_.big_file_start;
  const ByteBuffer header_bytes = file_header(header);
  sink_.overwrite(0, header_bytes.data(), header_bytes.size());
  overwrite_directory_record(top, keys);
}

}  // namespace root_writer
