#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "root-io/records/KeyHeader.h"
#include "root-io/records/RootFile.h"

namespace qel_root_subset::rntuple {

// One field record of the header or of the footer's schema extension; its ID
// is its position in the two lists together.
struct Field {
  std::uint32_t parent = 0;  // its own ID for a top-level field
  std::uint16_t role = 0;    // 0 plain, 1 collection, 2 record, 3 variant, 4 streamed
  std::uint16_t flags = 0;   // 0x01 repetitive, 0x02 projected, 0x04 type checksum
  std::string name;
  std::string type;
  bool has_children = false;
};

// One physical column record; its ID is its position.
struct Column {
  std::uint16_t type = 0;
  std::uint16_t bits = 0;
  std::uint32_t field = 0;
  std::uint16_t representation = 0;
  std::int64_t first_element = 0;  // of a deferred column: the elements before it read as zero
  double min = 0;                  // the range of a quantised column
  double max = 0;
};

// Where one page is stored, and how many elements it holds.
struct Page {
  std::uint32_t elements = 0;
  bool checksum = false;  // its xxh3 follows its stored bytes
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// The pages of one column in one cluster.
struct ColumnRange {
  bool suppressed = false;  // another representation holds the values
  std::int64_t first_element = 0;
  std::vector<Page> pages;
};

struct Cluster {
  std::uint64_t first_entry = 0;
  std::uint64_t entries = 0;
  // By column ID; columns added after the cluster was written are missing.
  std::vector<ColumnRange> columns;
};

// What a reader of flat fields needs of one RNTuple: its schema and where
// each column's pages are, all read and checked (anchor, envelopes, frames,
// checksums) when it is built.
struct Descriptor {
  std::string name;
  std::vector<Field> fields;
  std::vector<Column> columns;
  // Columns of the header; those after came in the footer's schema extension.
  std::size_t header_columns = 0;
  std::vector<Cluster> clusters;
  std::uint64_t entries = 0;
  // Names the RNTuple in messages: "<file>: RNTuple '<name>'".
  std::string where;
};

// Reads the RNTuple whose anchor key is `key` (class ROOT::RNTuple) in `file`;
// `path` is the name it was asked for by. Throws RootFileError naming the file
// and the byte offset of what is damaged or not supported.
std::unique_ptr<Descriptor> read_descriptor(const RootFile& file, const KeyHeader& key,
                                            const std::string& path);

// The name of a column type ("SplitInt32"), or "" for a code this reader does not know.
const char* column_type_name(std::uint16_t type);

// Column type codes.
enum ColumnType : std::uint16_t {
  kBit = 0x00,
  kByte = 0x01,
  kChar = 0x02,
  kInt8 = 0x03,
  kUInt8 = 0x04,
  kInt16 = 0x05,
  kUInt16 = 0x06,
  kInt32 = 0x07,
  kUInt32 = 0x08,
  kInt64 = 0x09,
  kUInt64 = 0x0A,
  kReal16 = 0x0B,
  kReal32 = 0x0C,
  kReal64 = 0x0D,
  kIndex32 = 0x0E,
  kIndex64 = 0x0F,
  kSwitch = 0x10,
  kSplitInt16 = 0x11,
  kSplitUInt16 = 0x12,
  kSplitInt32 = 0x13,
  kSplitUInt32 = 0x14,
  kSplitInt64 = 0x15,
  kSplitUInt64 = 0x16,
  kSplitReal16 = 0x17,
  kSplitReal32 = 0x18,
  kSplitReal64 = 0x19,
  kSplitIndex32 = 0x1A,
  kSplitIndex64 = 0x1B,
  kReal32Trunc = 0x1C,
  kReal32Quant = 0x1D,
};

}  // namespace qel_root_subset::rntuple
