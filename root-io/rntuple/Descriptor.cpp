/*
 * Builds an in-memory map of one RNTuple, its schema and the file place of each page, without
 * reading the pages themselves. Control runs from the anchor to the header, then the footer, then
 * one page list per cluster group, and what they hold is appended to a single Descriptor. Fields,
 * columns and clusters are known by their position there, so the order of reading fixes their IDs.
 * The header's checksum is carried along and compared in the footer and in each page list, which
 * ties the envelopes together. A failed check throws, so a caller gets a complete descriptor or
 * none.
 */
#include "root-io/rntuple/Descriptor.h"

#include <algorithm>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/rntuple/Envelope.h"
#include "root-io/rntuple/LittleCursor.h"

// An RNTuple is found through its anchor, a small object in the directory
// under the RNTuple's name that gives the places of the header and footer
// envelopes; the footer gives those of the page lists, one per cluster group,
// and they give every page's. Envelopes are little-endian and end with an xxh3
// of their bytes; inside them, records and lists are frames that say their
// own size, so that fields newer writers append are skipped.

namespace qel_root_subset::rntuple {

namespace {

// The sum of what read_anchor takes: 4 bytes of count, 2 of class version, 2 of epoch, 6 of other
// version numbers, seven 8-byte values and an 8-byte checksum make 78.
constexpr std::size_t kAnchorLength = 78;
constexpr int kHeaderEnvelope = 1;
constexpr int kFooterEnvelope = 2;
constexpr int kPageListEnvelope = 3;
// A page description: element count and a standard locator.
constexpr std::size_t kPageDescription = 16;
constexpr std::size_t kMaxPageElements = std::size_t{1} << 31;

// What read_anchor hands on: the two envelope places, and the blob size limit that is passed to
// each envelope read.
struct Anchor {
  BlobPlace header;
  BlobPlace footer;
  std::uint64_t max_key_size = 0;
};

// The object starts after the key, so positions are counted from `start`. A longer object than
// format 1's is accepted: the fields are read from the front and the checksum from the end, and
// what lies between is covered by the checksum but not interpreted.
Anchor read_anchor(const RootFile& file, const KeyHeader& key, const std::string& where) {
  const Record record = file.read_record(key.seek_key, where + " (its anchor)", key.nbytes);
  const std::string anchor_where = where + ": anchor";
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, anchor_where);
  const auto start = static_cast<std::size_t>(record.key.key_length);
  const std::size_t length = record.buffer.size() - start;
  in.seek(start);
  // This must come before the arithmetic below, since `length - 8` and `length - 14` are unsigned
  // and would wrap for a short object.
  if (length < kAnchorLength)
    in.fail("the anchor is " + std::to_string(length) + " bytes, fewer than the " +
            std::to_string(kAnchorLength) + " of format 1: the file is damaged");
  in.u32();  // byte count
  in.u16();  // class version
  const std::uint16_t epoch = in.u16();
  if (epoch != 1)
    in.fail("RNTuple format epoch " + std::to_string(epoch) +
            "; only format 1 (ROOT 6.34 and later) is read");
  in.skip(6);  // major, minor, patch: features are told by the envelopes' flags
  Anchor anchor;
  anchor.header.offset = in.u64();
  anchor.header.stored = in.u64();
  anchor.header.length = in.u64();
  anchor.footer.offset = in.u64();
  anchor.footer.stored = in.u64();
  anchor.footer.length = in.u64();
  anchor.max_key_size = in.u64();
  // The checksum is the last 8 bytes and covers all after the class version.
  in.seek(start + length - 8);
  const std::uint64_t stored = in.u64();
  // The hashed range starts 6 bytes in, after the byte count and class version, and stops before
  // the 8 checksum bytes, hence 14 fewer than the length. For a 78-byte anchor that is 64 bytes,
  // from 6 up to 70.
  if (stored != xxh3(record.buffer.data() + start + 6, length - 14)) {
    in.seek(start + length - 8);
    in.fail("the anchor's checksum does not match its bytes: the file is damaged");
  }
  return anchor;
}

// Feature flags: words of 63 flags, bit 63 saying another word follows. No
// feature is defined for format 1: a set flag means a format this reader
// does not know.
void read_feature_flags(LittleCursor& in) {
  // Numbering runs on across words, 63 to each, so bit 2 of the second word is reported as feature
  // 65. The loop ends at the first word whose top bit is clear, which leaves the cursor at the
  // next value of the envelope.
  for (int word = 0;; ++word) {
    const std::uint64_t flags = in.u64();
    for (int bit = 0; bit < 63; ++bit)
      if ((flags >> bit & 1) != 0)
        in.fail("the RNTuple uses format feature " + std::to_string(word * 63 + bit) +
                ", which this reader does not know");
    if ((flags >> 63) == 0) return;
  }
}

// A locator: the stored size and file offset of a page or envelope.
void read_locator(LittleCursor& in, std::uint64_t& size, std::uint64_t& offset) {
  const std::int32_t head = in.i32();
  if (head >= 0) {
    size = static_cast<std::uint64_t>(head);
    offset = in.u64();
    return;
  }
  // Negated as unsigned, because the lowest 32-bit integer has no positive counterpart. A
  // magnitude of 0x01000014 gives type 1 and length 20, so nothing is left to skip after the two
  // values.
  const std::uint32_t h = 0u - static_cast<std::uint32_t>(head);
  const std::uint32_t type = h >> 24 & 0x7f;
  if (type != 1)
    in.fail("a locator of type " + std::to_string(type) +
            " (an object store's), not a place in the file");
  size = in.u64();
  offset = in.u64();
  const std::size_t length = h & 0xffff;
  // The head, size and offset already take 4 + 8 + 8 = 20 bytes. A smaller length would make the
  // skip below wrap, and a larger one has its extra bytes passed over.
  if (length < 20) in.fail("a large locator of " + std::to_string(length) + " bytes");
  in.skip(length - 20);
}

// The decompressed length comes first and the locator after it, so the order of these two reads
// matters.
BlobPlace read_envelope_link(LittleCursor& in) {
  BlobPlace place;
  place.length = in.u64();
  read_locator(in, place.stored, place.offset);
  return place;
}

// Appends to what `d` already holds, so the footer's fields carry on from the header's IDs. With 5
// fields in the header, the first of the extension gets ID 5.
void read_fields(LittleCursor& in, Descriptor& d) {
  const auto list = in.enter(true, 8);
  for (std::uint32_t i = 0; i < list.items; ++i) {
    const auto record = in.enter(false);
    Field field;
    in.u32();  // field version
    in.u32();  // type version
    field.parent = in.u32();
    field.role = in.u16();
    field.flags = in.u16();
    field.name = in.string();
    field.type = in.string();
    in.leave(record);  // alias, description and the optional members
    d.fields.push_back(std::move(field));
  }
  in.leave(list);
}

void read_columns(LittleCursor& in, Descriptor& d) {
  const auto list = in.enter(true, 8);
  for (std::uint32_t i = 0; i < list.items; ++i) {
    const auto record = in.enter(false);
    Column column;
    column.type = in.u16();
    column.bits = in.u16();
    column.field = in.u32();
    const std::uint16_t flags = in.u16();
    column.representation = in.u16();
    // The optional values are present only when their flag is set, and in this order: first
    // element, then minimum and maximum. Reading one without its flag would take bytes that belong
    // to something else.
    if ((flags & 0x01) != 0) column.first_element = in.i64();
    if ((flags & 0x02) != 0) {
      column.min = in.f64();
      column.max = in.f64();
    }
    in.leave(record);
    d.columns.push_back(column);
  }
  in.leave(list);
}

// Fields, columns, alias columns, extra type information: the header's
// schema, or the footer's extension of it.
void read_schema(LittleCursor& in, Descriptor& d) {
  read_fields(in, d);
  read_columns(in, d);
  // Alias columns present another field's column under a projected field;
  // extra type information describes classes. Neither holds a flat field.
  in.leave(in.enter(true, 8));
  in.leave(in.enter(true, 8));
}

// Checks the field and column references, once both lists are complete.
void check_schema(const Descriptor& d, const std::string& where) {
  for (std::size_t i = 0; i < d.fields.size(); ++i)
    if (d.fields[i].parent >= d.fields.size())
      throw RootFileError(where + ": field " + std::to_string(i) + " names parent " +
                          std::to_string(d.fields[i].parent) + " of " +
                          std::to_string(d.fields.size()) + " fields: the file is damaged");
  for (std::size_t i = 0; i < d.columns.size(); ++i)
    if (d.columns[i].field >= d.fields.size())
      throw RootFileError(where + ": column " + std::to_string(i) + " belongs to field " +
                          std::to_string(d.columns[i].field) + " of " +
                          std::to_string(d.fields.size()) + ": the file is damaged");
}

// The footer's account of one cluster group, held until its page list is read and then compared
// with what that list says.
struct Group {
  std::uint64_t first_entry = 0;
  std::uint64_t entries = 0;
  std::uint32_t clusters = 0;
  BlobPlace page_list;
};

// Works in two passes over the same clusters. The summaries append one Cluster each with its entry
// range, then the nested lists (cluster, column, page) fill in the pages by position. Both counts
// must equal the footer's for the second pass to index the right clusters.
void read_page_list(const RootFile& file, const Group& group, std::uint64_t max_key_size,
                    std::uint64_t header_checksum, Descriptor& d) {
  const std::string where =
      d.where + ": page list envelope at byte " + std::to_string(group.page_list.offset);
  const auto envelope =
      read_envelope(*file.bytes(), group.page_list, max_key_size, kPageListEnvelope, where);
  // The cursor ends before the trailing 8-byte checksum, and the skip passes the 8-byte preamble
  // that read_envelope has already checked.
  LittleCursor in(envelope.data(), envelope.size() - 8, where);
  in.skip(8);
  if (in.u64() != header_checksum)
    in.fail("the page list is not of this RNTuple's header (its header checksum differs)");
  // Clusters of earlier groups are already in `d`, so this group's start here. Position c in the
  // list below is cluster `first_cluster + c`.
  const std::size_t first_cluster = d.clusters.size();
  const auto summaries = in.enter(true, 24);
  if (summaries.items != group.clusters)
    in.fail(std::to_string(summaries.items) + " clusters where the footer says " +
            std::to_string(group.clusters));
  std::uint64_t next_entry = group.first_entry;
  for (std::uint32_t i = 0; i < summaries.items; ++i) {
    const auto record = in.enter(false);
    Cluster cluster;
    cluster.first_entry = in.u64();
    const std::uint64_t word = in.u64();
    // The low 56 bits count entries and the top 8 are flags. A word of 0x0100000000000064 means
    // 100 entries with the lowest flag set, and is refused.
    cluster.entries = word & ((std::uint64_t{1} << 56) - 1);
    if ((word >> 56 & 0x01) != 0) in.fail("a sharded cluster, which this reader does not read");
    // Clusters must join without gap or overlap. In a group starting at entry 500, a first cluster
    // of 200 entries requires the next to start at 700.
    if (cluster.first_entry != next_entry)
      in.fail("cluster starts at entry " + std::to_string(cluster.first_entry) +
              " where the one before ends at " + std::to_string(next_entry));
    next_entry += cluster.entries;
    in.leave(record);
    d.clusters.push_back(std::move(cluster));
  }
  in.leave(summaries);
  if (next_entry - group.first_entry != group.entries)
    in.fail("the clusters hold " + std::to_string(next_entry - group.first_entry) +
            " entries where the footer says " + std::to_string(group.entries));
  const auto clusters = in.enter(true, 12);
  if (clusters.items != group.clusters)
    in.fail(std::to_string(clusters.items) + " clusters of pages where there are " +
            std::to_string(group.clusters) + " cluster summaries");
  for (std::uint32_t c = 0; c < clusters.items; ++c) {
    Cluster& cluster = d.clusters[first_cluster + c];
    const auto columns = in.enter(true, 12);
    // Fewer columns than the schema has is accepted, because a column may have been added after
    // the cluster was written. More would have no description to go with.
    if (columns.items > d.columns.size())
      in.fail("pages for " + std::to_string(columns.items) + " columns of " +
              std::to_string(d.columns.size()));
    cluster.columns.resize(columns.items);
    for (auto& range : cluster.columns) {
      const auto pages = in.enter(true, kPageDescription);
      range.pages.reserve(pages.items);
      for (std::uint32_t p = 0; p < pages.items; ++p) {
        Page page;
        const std::int32_t count = in.i32();
        // The sign is a flag and the magnitude the count: -1000 means 1000 elements with a
        // checksum after the page's bytes, 1000 the same without one.
        page.checksum = count < 0;
        page.elements =
            count < 0 ? 0u - static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(count);
        read_locator(in, page.size, page.offset);
        if (page.elements > kMaxPageElements) in.fail("a page of " + std::to_string(page.elements));
        range.pages.push_back(page);
      }
      // This follows the page descriptions inside the same frame, so it is read before leaving it.
      // A negative value marks the column as suppressed in this cluster, and then no compression
      // word follows.
      range.first_element = in.i64();
      if (range.first_element < 0) {
        range.suppressed = true;
        if (!range.pages.empty()) in.fail("a suppressed column with pages");
      } else {
        in.u32();  // compression: each page says its own
      }
      in.leave(pages);
    }
    in.leave(columns);
  }
  in.leave(clusters);
}

}  // namespace

// The order of steps is fixed: the header's checksum is needed to accept the footer, the full
// schema to check the page lists, and the footer's groups to find those lists.
std::unique_ptr<Descriptor> read_descriptor(const RootFile& file, const KeyHeader& key,
                                            const std::string& path) {
  auto d = std::make_unique<Descriptor>();
  d->name = path;
  d->where = file.path() + ": RNTuple '" + path + "'";
  const Anchor anchor = read_anchor(file, key, d->where);
  const FileBytes& bytes = *file.bytes();

  const std::string header_where =
      d->where + ": header envelope at byte " + std::to_string(anchor.header.offset);
  const auto header =
      read_envelope(bytes, anchor.header, anchor.max_key_size, kHeaderEnvelope, header_where);
  const std::uint64_t header_checksum = envelope_checksum(header);
  {
    LittleCursor in(header.data(), header.size() - 8, header_where);
    in.skip(8);
    read_feature_flags(in);
    in.string();  // name: the key's
    in.string();  // description
    in.string();  // writer
    read_schema(in, *d);
    // Taken before the footer adds its columns. field_pieces uses it to tell a column that may be
    // absent from a cluster from one that must be there.
    d->header_columns = d->columns.size();
  }

  const std::string footer_where =
      d->where + ": footer envelope at byte " + std::to_string(anchor.footer.offset);
  const auto footer =
      read_envelope(bytes, anchor.footer, anchor.max_key_size, kFooterEnvelope, footer_where);
  std::vector<Group> groups;
  {
    LittleCursor in(footer.data(), footer.size() - 8, footer_where);
    in.skip(8);
    read_feature_flags(in);
    if (in.u64() != header_checksum)
      in.fail("the footer is not of this RNTuple's header (its header checksum differs)");
    const auto extension = in.enter(false);
    read_schema(in, *d);
    in.leave(extension);
    // Done before any page list is read, so damaged references are reported as a fault of the
    // schema.
    check_schema(*d, footer_where);
    const auto list = in.enter(true, 8);
    std::uint64_t next_entry = 0;
    for (std::uint32_t i = 0; i < list.items; ++i) {
      const auto record = in.enter(false);
      Group group;
      group.first_entry = in.u64();
      group.entries = in.u64();
      group.clusters = in.u32();
      group.page_list = read_envelope_link(in);
      if (group.first_entry != next_entry)
        in.fail("cluster group starts at entry " + std::to_string(group.first_entry) +
                " where the one before ends at " + std::to_string(next_entry));
      // Keeps the running total at or below 2^62, so the total fits a signed 64-bit integer.
      // Comparing with the room left, rather than adding first, avoids overflow: the total never
      // exceeds the limit, so the subtraction cannot wrap.
      if (group.entries > (std::uint64_t{1} << 62) - next_entry)
        in.fail("a cluster group of " + std::to_string(group.entries) + " entries");
      next_entry += group.entries;
      in.leave(record);
      groups.push_back(group);
    }
    in.leave(list);
    d->entries = next_entry;
    // Anything after (the attribute sets of newer writers) holds no entry.
  }
  // Groups are taken in footer order, which leaves `clusters` in ascending entry order.
  // field_pieces depends on that to return its pieces in order.
  for (const Group& group : groups)
    read_page_list(file, group, anchor.max_key_size, header_checksum, *d);
  // A top-level field is its own parent and must not count as its own child. field_kind uses the
  // mark to tell a plain number from a field that wraps another.
  for (std::size_t i = 0; i < d->fields.size(); ++i)
    if (d->fields[i].parent != i) d->fields[d->fields[i].parent].has_children = true;
  return d;
}

// The table is indexed by the code, so its order must follow the ColumnType values: 0x13 is 19 and
// gives "SplitInt32". A code of 30 or more gives the empty string.
const char* column_type_name(std::uint16_t type) {
  static const char* const kNames[] = {
      "Bit",         "Byte",        "Char",         "Int8",         "UInt8",       "Int16",
      "UInt16",      "Int32",       "UInt32",       "Int64",        "UInt64",      "Real16",
      "Real32",      "Real64",      "Index32",      "Index64",      "Switch",      "SplitInt16",
      "SplitUInt16", "SplitInt32",  "SplitUInt32",  "SplitInt64",   "SplitUInt64", "SplitReal16",
      "SplitReal32", "SplitReal64", "SplitIndex32", "SplitIndex64", "Real32Trunc", "Real32Quant"};
  return type < std::size(kNames) ? kNames[type] : "";
}

}  // namespace qel_root_subset::rntuple
