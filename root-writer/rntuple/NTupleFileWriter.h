#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "Compression.h"
#include "FileRecords.h"
#include "LeafType.h"
#include "LeafValue.h"
#include "TreeFileWriter.h"

namespace root_writer {

// How entries are cut into pages and clusters: ROOT's writer makes pages of up
// to 1 MiB and clusters of some 100 MB; tests make many small ones.
struct NTupleLayout {
  std::size_t page_entries = 65536;
  std::size_t cluster_entries = 1u << 20;  // a whole number of pages
};

// Writes a ROOT file holding one RNTuple (format 1.0, as ROOT 6.34 and later
// write it) of top-level fields of basic types, entry by entry: for each
// entry, set() every field's value once, then end_entry(). Each column's
// pages are byte-split (signed integers zigzag-coded, booleans bit-packed)
// and compressed with the file's setting; a cluster's pages go to the sink as
// one blob when the cluster fills. close() writes the page list, the header
// and footer envelopes, the anchor, the keys list and the free segments, then
// the file header and directory record.
class NTupleFileWriter {
 public:
  NTupleFileWriter(ByteSink& sink, std::string name, const std::vector<BranchDefinition>& fields,
                   WriterOptions options, NTupleLayout layout = {});
  NTupleFileWriter(const NTupleFileWriter&) = delete;
  NTupleFileWriter& operator=(const NTupleFileWriter&) = delete;

  // Converts `value` to the field's type, as a C++ conversion would.
  template <typename T>
  void set(std::size_t field, T value) {
    Column& c = columns_[field];
    std::uint8_t* at = c.pending.data() + c.pending_entries * static_cast<std::size_t>(c.bytes);
    const std::uint64_t bits = leaf_bits(c.type, value);
    switch (c.bytes) {
      case 1:
        *at = static_cast<std::uint8_t>(bits);
        break;
      case 2:
        store(at, static_cast<std::uint16_t>(bits));
        break;
      case 4:
        store(at, static_cast<std::uint32_t>(bits));
        break;
      default:
        store(at, bits);
        break;
    }
    ++c.values;
  }
  void end_entry();
  void close();
  std::int64_t entries() const { return entries_; }

 private:
  template <typename V>
  static void store(std::uint8_t* at, V v) {
    std::memcpy(at, &v, sizeof v);  // native order; pages are written little-endian
  }

  struct Page {
    std::uint32_t elements = 0;
    std::uint32_t stored = 0;  // without its checksum
    std::uint64_t offset = 0;  // in the file, known once the cluster is written
  };
  struct Column {
    std::string name;
    LeafType type;
    int bytes;
    std::vector<std::uint8_t> pending;  // values of the page being filled, native order
    std::size_t pending_entries = 0;
    std::int64_t values = 0;
    std::vector<Page> pages;  // of the cluster being filled
  };
  struct Cluster {
    std::uint64_t first_entry = 0;
    std::uint64_t entries = 0;
    std::vector<std::vector<Page>> pages;  // per column
  };

  void flush_page(Column& c);
  void write_cluster();
  // Stores one envelope as a blob; returns where.
  struct Place {
    std::uint64_t offset = 0;
    std::uint64_t stored = 0;
    std::uint64_t length = 0;
  };
  Place write_blob(const std::vector<std::uint8_t>& stored, std::uint64_t object_length);
  Place write_envelope(std::vector<std::uint8_t> envelope);

  std::string name_;
  WriterOptions options_;
  NTupleLayout layout_;
  FileRecords records_;
  UUID uuid_;
  std::vector<Column> columns_;
  std::vector<std::uint8_t> cluster_bytes_;  // the pages of the cluster being filled
  std::uint64_t cluster_first_ = 0;
  std::vector<Cluster> clusters_;
  std::int64_t entries_ = 0;
  std::int32_t nbytes_name_ = 0;
  bool closed_ = false;
};

}  // namespace root_writer
