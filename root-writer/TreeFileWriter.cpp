#include "TreeFileWriter.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "FileFrame.h"
#include "StreamerInfoRecord.h"
#include "TreeClasses.h"

namespace root_writer {

namespace {

constexpr std::uint64_t kBegin = kFirstRecord;  // the top directory's record
constexpr std::int64_t kNoFixedClusters = -30000000;

std::size_t in_flight_limit(unsigned threads) {
  return 4 * static_cast<std::size_t>(std::max(1u, threads));
}

}  // namespace

TreeFileWriter::TreeFileWriter(ByteSink& sink, std::string tree_name,
                               const std::vector<BranchDefinition>& branches, WriterOptions options)
    : sink_(sink),
      tree_name_(std::move(tree_name)),
      options_(std::move(options)),
      datime_(datime_of(options_.creation_time)) {
  std::random_device random;
  for (auto& b : uuid_) b = static_cast<std::uint8_t>(random());

  int widest = 1;
  for (const auto& b : branches) widest = std::max(widest, leaf_type_info(b.type).bytes);
  const std::int32_t basket_bytes = std::max<std::int32_t>(options_.basket_bytes, 8);
  for (const auto& b : branches) {
    Column c;
    c.type = b.type;
    c.bytes = leaf_type_info(b.type).bytes;
    c.basket_entries = basket_bytes / (options_.shared_basket_boundaries ? widest : c.bytes);
    c.pending.resize(static_cast<std::size_t>(c.basket_entries) *
                     static_cast<std::size_t>(c.bytes));
    c.summary.name = b.name;
    c.summary.type = b.type;
    c.summary.compress = options_.compression.setting();
    c.summary.basket_size = basket_bytes;
    columns_.push_back(std::move(c));
  }
  pipeline_ = std::make_unique<BasketPipeline>(options_.compression, options_.compression_threads,
                                               in_flight_limit(options_.compression_threads),
                                               [this](Basket& b) { place_basket(b); });

  // The header and the directory record are written again by close().
  const ByteBuffer header(kBegin);
  append(header);
  KeyHeader top = make_key("TFile", options_.file_name, options_.file_title);
  ByteBuffer top_record(top.length());
  top_record.tstring(options_.file_name);
  top_record.tstring(options_.file_title);
  nbytes_name_ = static_cast<std::int32_t>(top_record.size());
  top_record.bytes().resize(top_record.size() + kDirectoryRecordBytes, 0);
  top.cycle = 1;
  write_record(top, std::move(top_record), false);
}

TreeFileWriter::~TreeFileWriter() = default;

std::uint32_t TreeFileWriter::float_bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

std::uint64_t TreeFileWriter::double_bits(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits;
}

void TreeFileWriter::end_entry() {
  ++entries_;
  for (auto& c : columns_) {
    if (c.values != entries_) {
      throw std::logic_error("branch '" + c.summary.name + "' was not set exactly once in entry " +
                             std::to_string(entries_ - 1));
    }
    if (++c.pending_entries == static_cast<std::size_t>(c.basket_entries)) submit_pending(c);
  }
}

void TreeFileWriter::submit_pending(Column& c) {
  Basket basket;
  basket.branch = static_cast<std::size_t>(&c - columns_.data());
  basket.index = c.baskets_submitted++;
  basket.first_entry = c.pending_first;
  basket.entries = static_cast<std::int32_t>(c.pending_entries);
  basket.value_bytes = c.bytes;
  basket.data = std::move(c.pending);
  basket.data.resize(c.pending_entries * static_cast<std::size_t>(c.bytes));
  c.pending_first += static_cast<std::int64_t>(c.pending_entries);
  c.pending_entries = 0;
  c.pending.assign(static_cast<std::size_t>(c.basket_entries) * static_cast<std::size_t>(c.bytes),
                   0);
  pipeline_->submit(std::move(basket));
}

void TreeFileWriter::place_basket(Basket& basket) {
  BranchSummary& s = columns_[basket.branch].summary;
  BasketPlacement placed;
  const ByteBuffer header =
      basket_header(basket, s.name, tree_name_, s.basket_size, datime_, position_, kBegin, placed);
  append(header);
  const std::vector<std::uint8_t>& stored = basket.compressed ? *basket.compressed : basket.data;
  sink_.append(stored.data(), stored.size());
  position_ += stored.size();
  s.basket_bytes.push_back(placed.nbytes);
  s.basket_entry.push_back(basket.first_entry);
  s.basket_seek.push_back(placed.seek);
  s.tot_bytes += placed.key_length + placed.objlen;
  s.zip_bytes += placed.nbytes;
  tot_bytes_ += placed.key_length + placed.objlen;
  zip_bytes_ += placed.nbytes;
}

KeyHeader TreeFileWriter::make_key(const std::string& class_name, const std::string& name,
                                   const std::string& title) const {
  KeyHeader key;
  key.version = key_version_at(position_, options_.big_file_start);
  key.datime = datime_;
  key.seek_key = position_;
  key.seek_pdir = position_ == kBegin ? 0 : kBegin;
  key.class_name = class_name;
  key.name = name;
  key.title = title;
  return key;
}

KeyHeader TreeFileWriter::write_record(KeyHeader key, ByteBuffer object, bool may_compress) {
  key = seal_record(std::move(key), object, may_compress, options_.compression);
  append(object);
  return key;
}

void TreeFileWriter::append(const ByteBuffer& bytes) {
  sink_.append(bytes.data(), bytes.size());
  position_ += bytes.size();
}

void TreeFileWriter::close() {
  if (closed_) throw std::logic_error("the file is closed already");
  closed_ = true;
  for (auto& c : columns_) {
    if (c.pending_entries > 0) submit_pending(c);
  }
  pipeline_->finish();

  TreeSummary tree;
  tree.name = tree_name_;
  tree.title = options_.tree_title;
  tree.entries = entries_;
  tree.tot_bytes = tot_bytes_;
  tree.zip_bytes = zip_bytes_;
  bool shared = true;
  std::vector<LeafType> types;
  for (auto& c : columns_) {
    c.summary.entries = entries_;
    shared = shared && c.basket_entries == columns_.front().basket_entries;
    types.push_back(c.type);
    tree.branches.push_back(c.summary);
  }
  tree.auto_flush =
      shared && !columns_.empty() ? columns_.front().basket_entries : kNoFixedClusters;

  KeyHeader tree_key = make_key("TTree", tree_name_, options_.tree_title);
  tree_key = write_record(tree_key, tree_object(tree, tree_key.length()), true);

  KeyHeader info_key = make_key("TList", "StreamerInfo", "Doubly linked list");
  seek_info_ = position_;
  info_key = write_record(info_key,
                          streamer_info_list(classes_of_flat_tree(types), info_key.length()), true);
  nbytes_info_ = info_key.nbytes;

  KeyHeader keys_key = make_key("TFile", options_.file_name, options_.file_title);
  const std::uint64_t seek_keys = position_;
  ByteBuffer keys(keys_key.length());
  keys.i32(1);
  tree_key.write(keys);
  keys_key = write_record(keys_key, std::move(keys), false);

  write_free_segments(make_key("TFile", options_.file_name, options_.file_title));
  write_header_and_directory(seek_keys, keys_key.nbytes);
}

void TreeFileWriter::write_free_segments(const KeyHeader& key) {
  seek_free_ = position_;
  nbytes_free_ =
      write_record(key, free_segments_object(position_, key.length(), options_.big_file_start),
                   false)
          .nbytes;
}

void TreeFileWriter::write_header_and_directory(std::uint64_t seek_keys, std::int32_t nbytes_keys) {
  FileHeaderFields header;
  header.end = position_;
  header.seek_free = seek_free_;
  header.nbytes_free = nbytes_free_;
  header.nbytes_name = nbytes_name_;
  header.compress = options_.compression.setting();
  header.seek_info = seek_info_;
  header.nbytes_info = nbytes_info_;
  header.uuid = uuid_;
  header.big_file_start = options_.big_file_start;
  const ByteBuffer header_bytes = file_header(header);
  sink_.overwrite(0, header_bytes.data(), header_bytes.size());

  DirectoryFields directory;
  directory.datime = datime_;
  directory.nbytes_keys = nbytes_keys;
  directory.nbytes_name = nbytes_name_;
  directory.seek_dir = kBegin;
  directory.seek_keys = seek_keys;
  directory.uuid = uuid_;
  directory.big_file_start = options_.big_file_start;
  const ByteBuffer directory_bytes = directory_record(directory);
  sink_.overwrite(kBegin + static_cast<std::uint64_t>(nbytes_name_), directory_bytes.data(),
                  directory_bytes.size());
}

}  // namespace root_writer
