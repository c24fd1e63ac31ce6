/*
 * Turns entries of basic-type fields into a ROOT file with one RNTuple. Values collect in each
 * column's pending buffer; a full buffer is encoded, compressed and added with its checksum to
 * cluster_bytes_, which goes out as one key when the cluster is full. Only the pages' sizes and
 * places stay in memory until close() writes them as the page list. The order in close() follows
 * what refers to what: header, page list, footer, then the anchor that points to the header and
 * footer.
 */
#include "rntuple/NTupleFileWriter.h"

#include <xxhash.h>

#include <stdexcept>

#include "StreamerInfoRecord.h"

// What an RNTuple reader finds: the anchor (a small big-endian object under
// the RNTuple's name) gives the places of the header and footer envelopes;
// the footer gives the page list's, which gives every page's. Envelopes and
// pages are little-endian and end with their xxh3; records and lists inside
// envelopes are frames that say their own size.

namespace root_writer {

namespace {

constexpr std::uint64_t kBegin = kFirstRecord;
// Limit on a blob's stored and unpacked size, also told to readers in the anchor. 2^30 leaves room
// in the key's signed 32-bit sizes for the key header on top.
constexpr std::uint64_t kMaxKeySize = 1u << 30;

// `bits` is the size in an encoded page, not in memory: a boolean fills one byte of the pending
// buffer but one bit of the page. write_cluster() works out page sizes from it, so for the other
// types it has to be 8 times the column's bytes.
struct FieldEncoding {
  const char* type_name;
  std::uint16_t column_type;
  std::uint16_t bits;
  bool zigzag;
};

// Zigzag goes with signed integers of 16 bits and more. double64 shares the final return, so a
// LeafType added without a case here would be written as a double.
FieldEncoding encoding_of(LeafType type) {
  switch (type) {
    case LeafType::boolean:
      return {"bool", 0x00, 1, false};
    case LeafType::char8:
      return {"std::int8_t", 0x03, 8, false};
    case LeafType::uchar8:
      return {"std::uint8_t", 0x04, 8, false};
    case LeafType::short16:
      return {"std::int16_t", 0x11, 16, true};
    case LeafType::ushort16:
      return {"std::uint16_t", 0x12, 16, false};
    case LeafType::int32:
      return {"std::int32_t", 0x13, 32, true};
    case LeafType::uint32:
      return {"std::uint32_t", 0x14, 32, false};
    case LeafType::long64:
      return {"std::int64_t", 0x15, 64, true};
    case LeafType::ulong64:
      return {"std::uint64_t", 0x16, 64, false};
    case LeafType::float32:
      return {"float", 0x18, 32, false};
    case LeafType::double64:
      break;
  }
  return {"double", 0x19, 64, false};
}

// Little-endian values and the frames of an envelope.
class Envelope {
 public:
  explicit Envelope(std::uint16_t type) : type_(type) { u64(0); }
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  void string(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // A record frame: its size, patched by end().
  std::size_t record() {
    const std::size_t at = bytes_.size();
    u64(0);
    return at;
  }
  // A list frame of `items` items.
  std::size_t list(std::uint32_t items) {
    const std::size_t at = bytes_.size();
    u64(0);
    u32(items);
    return at;
  }
  void end_record(std::size_t at) { patch(at, bytes_.size() - at); }
  // A list's size is stored negative, which tells it from a record: an empty list has 8 bytes of
  // size and 4 of count, so -12. The size runs to the current end of the buffer, so inner frames
  // have to be ended before outer ones.
  void end_list(std::size_t at) { patch(at, 0 - static_cast<std::uint64_t>(bytes_.size() - at)); }
  // The preamble's type and length set, the checksum appended.
  std::vector<std::uint8_t> finish() {
    // The length counts the 8 checksum bytes still to come: type 1 with 100 bytes so far gives 108
    // << 16 | 1. It is set before hashing because the checksum covers the preamble too.
    patch(0, type_ | static_cast<std::uint64_t>(bytes_.size() + 8) << 16);
    u64(XXH3_64bits(bytes_.data(), bytes_.size()));
    return std::move(bytes_);
  }

 private:
  void put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i, v >>= 8) bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  void patch(std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8)
      bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  std::uint16_t type_;
  std::vector<std::uint8_t> bytes_;
};

// A column's page: bit-packed booleans, or the little-endian values (signed
// ones zigzag-coded) byte-split: all first bytes, then all second bytes, ...
std::vector<std::uint8_t> encode_page(const std::uint8_t* values, std::size_t n, int bytes,
                                      const FieldEncoding& e) {
  // Entry i goes to bit i % 8 of byte i / 8, lowest bit first: 1, 0, 1 gives the byte 5. Ten
  // values need (10 + 7) / 8 = 2 bytes, the unused bits staying 0.
  if (e.bits == 1) {
    std::vector<std::uint8_t> page((n + 7) / 8, 0);
    for (std::size_t i = 0; i < n; ++i)
      page[i / 8] = static_cast<std::uint8_t>(page[i / 8] | (values[i] & 1) << (i % 8));
    return page;
  }
  const auto width = static_cast<std::size_t>(bytes);
  std::vector<std::uint8_t> page(n * width);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t u = 0;
    std::memcpy(&u, values + i * width, width);  // little-endian machines only: see below
    if (e.zigzag) {
      // Shifting up and back down extends the sign from the value's own width to 64 bits. A 16-bit
      // -2 is read as 0xFFFE, becomes -2 in v and then -4 ^ -1 = 3; a positive 2 becomes 4. Small
      // magnitudes thus keep their high bytes zero.
      const int shift = 64 - 8 * bytes;
      const auto v = static_cast<std::int64_t>(u << shift) >> shift;
      u = static_cast<std::uint64_t>(v) << 1 ^ static_cast<std::uint64_t>(v >> 63);
    }
    // With three 2-byte values the low bytes fill places 0 to 2 and the high bytes 3 to 5. n is
    // the page's own count, so a short last page is split by its real length.
    for (std::size_t b = 0; b < width; ++b, u >>= 8) page[b * n + i] = static_cast<std::uint8_t>(u);
  }
  return page;
}

// encode_page() copies a value into the low bytes of a 64-bit integer, and close() reads the
// header's checksum back with memcpy; both depend on this order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the RNTuple writer takes values in little-endian order from memory");

void put_little(std::vector<std::uint8_t>& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) out.push_back(static_cast<std::uint8_t>(v));
}

// The anchor's class as ROOT describes it (its checksum as ROOT's files give
// it), for readers that stream the anchor from its description.
ClassSpec anchor_class() {
  // Names, order and types have to match what close() writes into the anchor: four 16-bit version
  // numbers, then seven 64-bit values.
  constexpr int kUShort = 12, kULong64 = 17;
  ClassSpec spec{"ROOT::RNTuple", 2, 0x4ba21bf5u, {}};
  for (const char* name : {"fVersionEpoch", "fVersionMajor", "fVersionMinor", "fVersionPatch"})
    spec.elements.push_back(element::basic(name, kUShort, "unsigned short", 2));
  for (const char* name : {"fSeekHeader", "fNBytesHeader", "fLenHeader", "fSeekFooter",
                           "fNBytesFooter", "fLenFooter", "fMaxKeySize"})
    spec.elements.push_back(element::basic(name, kULong64, "ULong64_t", 8));
  return spec;
}

}  // namespace

// options_ has to stay declared before records_ and uuid_, which are initialised from it.
NTupleFileWriter::NTupleFileWriter(ByteSink& sink, std::string name,
                                   const std::vector<BranchDefinition>& fields,
                                   WriterOptions options, NTupleLayout layout)
    : name_(std::move(name)),
      options_(std::move(options)),
      layout_(layout),
      records_(sink, options_.compression, options_.big_file_start, options_.creation_time,
               options_.utc_dates),
      uuid_(options_.uuid ? *options_.uuid : random_uuid()) {
  // The counter in end_entry() would never meet a page size of 0. Clusters need not be a multiple
  // of pages: with pages of 4 and clusters of 10, each full cluster gets pages of 4, 4 and 2.
  if (layout_.page_entries == 0 || layout_.cluster_entries < layout_.page_entries)
    throw std::invalid_argument("pages of at least one entry, clusters of at least one page");
  for (const auto& f : fields) {
    Column c;
    c.name = f.name;
    c.type = f.type;
    c.bytes = leaf_type_info(f.type).bytes;
    // Sized once for a full page. set() writes at pending_entries without growing it, so
    // end_entry() has to flush as soon as the page is full.
    c.pending.resize(layout_.page_entries * static_cast<std::size_t>(c.bytes));
    columns_.push_back(std::move(c));
  }
  nbytes_name_ = records_.write_top_directory(options_.file_name, options_.file_title);
}

// Each column's `values` is a running total of set() calls and has to equal the entry count: in
// the third entry, 2 means the field was left out and 4 that it was set twice.
void NTupleFileWriter::end_entry() {
  ++entries_;
  for (auto& c : columns_) {
    if (c.values != entries_)
      throw std::logic_error("field '" + c.name + "' was not set exactly once in entry " +
                             std::to_string(entries_ - 1));
    if (++c.pending_entries == layout_.page_entries) flush_page(c);
  }
  if (static_cast<std::uint64_t>(entries_) - cluster_first_ == layout_.cluster_entries)
    write_cluster();
}

void NTupleFileWriter::flush_page(Column& c) {
  if (c.pending_entries == 0) return;
  const FieldEncoding e = encoding_of(c.type);
  const auto page = encode_page(c.pending.data(), c.pending_entries, c.bytes, e);
  // Without a packed result the page is stored as encoded. The checksum covers the bytes as stored
  // and is not counted in p.stored.
  const auto packed = compress_blocks(page.data(), page.size(), options_.compression);
  const std::vector<std::uint8_t>& stored = packed ? *packed : page;
  Page p;
  p.elements = static_cast<std::uint32_t>(c.pending_entries);
  p.stored = static_cast<std::uint32_t>(stored.size());
  p.offset = cluster_bytes_.size();  // within the cluster's blob for now
  cluster_bytes_.insert(cluster_bytes_.end(), stored.begin(), stored.end());
  put_little(cluster_bytes_, XXH3_64bits(stored.data(), stored.size()), 8);
  c.pages.push_back(p);
  c.pending_entries = 0;
}

NTupleFileWriter::Place NTupleFileWriter::write_blob(const std::vector<std::uint8_t>& stored,
                                                     std::uint64_t object_length) {
  if (stored.size() > kMaxKeySize || object_length > kMaxKeySize)
    throw std::length_error("an RNTuple blob of " + std::to_string(stored.size()) +
                            " bytes, more than one key holds");
  KeyHeader key = records_.make_key("RBlob", "", "", kBegin);
  key.objlen = static_cast<std::int32_t>(object_length);
  key.nbytes = static_cast<std::int32_t>(key.length() + stored.size());
  ByteBuffer header;
  key.write(header);
  records_.append(header);
  Place place;
  // Taken after the key header is out, so the places in envelopes and anchor point to the payload,
  // not to its key.
  place.offset = records_.position();
  place.stored = stored.size();
  place.length = object_length;
  records_.append(stored.data(), stored.size());
  return place;
}

NTupleFileWriter::Place NTupleFileWriter::write_envelope(std::vector<std::uint8_t> envelope) {
  const auto packed = compress_blocks(envelope.data(), envelope.size(), options_.compression);
  return write_blob(packed ? *packed : envelope, envelope.size());
}

void NTupleFileWriter::write_cluster() {
  // Cuts the unfinished pages short, so that every column's pages cover the same entries.
  for (auto& c : columns_) flush_page(c);
  const auto entries = static_cast<std::uint64_t>(entries_) - cluster_first_;
  // Reached when close() comes right after a full cluster, or when there were no entries.
  if (entries == 0) return;
  // The encoded size before compression, rounded up page by page as in encode_page(): two pages of
  // 10 booleans count 4 bytes, not 3.
  std::uint64_t length = 0;
  for (const auto& c : columns_)
    for (const auto& p : c.pages)
      length += (static_cast<std::uint64_t>(p.elements) * encoding_of(c.type).bits + 7) / 8;
  const Place blob = write_blob(cluster_bytes_, length);
  Cluster cluster;
  cluster.first_entry = cluster_first_;
  cluster.entries = entries;
  for (auto& c : columns_) {
    // Turns offsets within the blob into file offsets, which are known only once the blob is
    // written.
    for (auto& p : c.pages) p.offset += blob.offset;
    cluster.pages.push_back(std::move(c.pages));
    c.pages.clear();
  }
  clusters_.push_back(std::move(cluster));
  cluster_bytes_.clear();
  cluster_first_ = static_cast<std::uint64_t>(entries_);
}

void NTupleFileWriter::close() {
  if (closed_) throw std::logic_error("the file is closed already");
  // Set before anything is written, so a close() that failed partway cannot be run again.
  closed_ = true;
  write_cluster();

  Envelope header(1);
  header.u64(0);  // feature flags
  header.string(name_);
  header.string("");
  header.string("qel root-writer");
  const std::size_t fields = header.list(static_cast<std::uint32_t>(columns_.size()));
  for (std::size_t id = 0; id < columns_.size(); ++id) {
    const std::size_t r = header.record();
    header.u32(0);                               // field version
    header.u32(0);                               // type version
    header.u32(static_cast<std::uint32_t>(id));  // its own ID: a top-level field
    header.u16(0);                               // plain
    header.u16(0);                               // no flags
    header.string(columns_[id].name);
    header.string(encoding_of(columns_[id].type).type_name);
    header.string("");
    header.string("");
    header.end_record(r);
  }
  header.end_list(fields);
  // One column per field, in the same order, so the index serves as both IDs.
  const std::size_t columns = header.list(static_cast<std::uint32_t>(columns_.size()));
  for (std::size_t id = 0; id < columns_.size(); ++id) {
    const FieldEncoding e = encoding_of(columns_[id].type);
    const std::size_t r = header.record();
    header.u16(e.column_type);
    header.u16(e.bits);
    header.u32(static_cast<std::uint32_t>(id));
    header.u16(0);  // flags
    header.u16(0);  // representation
    header.end_record(r);
  }
  header.end_list(columns);
  header.end_list(header.list(0));  // alias columns
  header.end_list(header.list(0));  // extra type information
  const auto header_bytes = header.finish();
  // The last 8 bytes of a finished envelope are its checksum. The page list and the footer repeat
  // it, which ties them to this header.
  std::uint64_t header_checksum = 0;
  std::memcpy(&header_checksum, header_bytes.data() + header_bytes.size() - 8, 8);
  const Place header_place = write_envelope(header_bytes);

  Envelope pages(3);
  pages.u64(header_checksum);
  const std::size_t summaries = pages.list(static_cast<std::uint32_t>(clusters_.size()));
  for (const auto& cluster : clusters_) {
    const std::size_t r = pages.record();
    pages.u64(cluster.first_entry);
    pages.u64(cluster.entries);
    pages.end_record(r);
  }
  pages.end_list(summaries);
  const std::size_t top = pages.list(static_cast<std::uint32_t>(clusters_.size()));
  for (const auto& cluster : clusters_) {
    const std::size_t outer = pages.list(static_cast<std::uint32_t>(columns_.size()));
    for (const auto& column_pages : cluster.pages) {
      const std::size_t inner = pages.list(static_cast<std::uint32_t>(column_pages.size()));
      for (const auto& p : column_pages) {
        pages.u32(0u - p.elements);  // negative: a checksum follows the page
        pages.u32(p.stored);
        pages.u64(p.offset);
      }
      // These two values lie inside the list's frame but are not among its counted items. The
      // first is the column's element offset; it equals the cluster's first entry because a column
      // holds one value per entry.
      pages.u64(cluster.first_entry);
      pages.u32(static_cast<std::uint32_t>(options_.compression.setting()));
      pages.end_list(inner);
    }
    pages.end_list(outer);
  }
  pages.end_list(top);
  const Place page_list = write_envelope(pages.finish());

  Envelope footer(2);
  footer.u64(0);  // feature flags
  footer.u64(header_checksum);
  const std::size_t extension = footer.record();
  // The same four lists as in the header (fields, columns, alias columns, extra type information),
  // all empty as no field is added after the start.
  for (int i = 0; i < 4; ++i) footer.end_list(footer.list(0));
  footer.end_record(extension);
  // One group takes in all clusters, from entry 0 on; without entries there is no group, and the
  // footer then names no page list.
  const std::size_t groups = footer.list(clusters_.empty() ? 0 : 1);
  if (!clusters_.empty()) {
    const std::size_t r = footer.record();
    footer.u64(0);
    footer.u64(static_cast<std::uint64_t>(entries_));
    footer.u32(static_cast<std::uint32_t>(clusters_.size()));
    footer.u64(page_list.length);
    footer.u32(static_cast<std::uint32_t>(page_list.stored));
    footer.u64(page_list.offset);
    footer.end_record(r);
  }
  footer.end_list(groups);
  const Place footer_place = write_envelope(footer.finish());

  KeyHeader anchor_key = records_.make_key("ROOT::RNTuple", name_, "", kBegin);
  // Leaves room for the key header in front, so `body` is where the object itself starts.
  ByteBuffer anchor(anchor_key.length());
  const std::size_t body = anchor.size();
  // 66 is 2 bytes of class version, 4 * 2 of format version and 7 * 8 of places and sizes.
  anchor.u32(0x40000000u | 66u);  // byte count of what follows, up to the checksum
  anchor.u16(2);                  // class version
  for (const std::uint16_t v : {1, 0, 0, 0}) anchor.u16(v);  // format 1.0.0.0
  for (const std::uint64_t v :
       {header_place.offset, header_place.stored, header_place.length, footer_place.offset,
        footer_place.stored, footer_place.length, kMaxKeySize})
    anchor.u64(v);
  // Skips the 4-byte count and 2-byte class version, so the hash covers the 64 bytes of members.
  anchor.u64(XXH3_64bits(anchor.data() + body + 6, anchor.size() - body - 6));
  anchor_key = records_.write_record(anchor_key, std::move(anchor), false);

  KeyHeader info_key = records_.make_key("TList", "StreamerInfo", "Doubly linked list", kBegin);
  info_key = records_.write_record(info_key,
                                   streamer_info_list({anchor_class()}, info_key.length()), true);

  records_.finish_one_object_file(anchor_key, info_key, options_.file_name, options_.file_title,
                                  nbytes_name_, uuid_);
}

}  // namespace root_writer
