#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BasketPipeline.h"
#include "ByteSink.h"
#include "Compression.h"
#include "FileRecords.h"
#include "KeyHeader.h"
#include "LeafType.h"
#include "LeafValue.h"
#include "TreeRecord.h"

namespace root_writer {

struct BranchDefinition {
  std::string name;
  LeafType type;
};

struct WriterOptions {
  std::string file_name;  // as the top directory records it
  std::string file_title;
  std::string tree_title;
  Compression compression;
  std::int32_t basket_bytes = 32000;  // a basket's data, for the widest branch
  // true: every branch cuts its baskets at the same entries (as many as fit
  // the widest branch's basket), which makes clusters of that many entries.
  // false: each branch fills baskets of basket_bytes of its own.
  bool shared_basket_boundaries = true;
  unsigned compression_threads = default_compression_threads();
  // Offsets past this use ROOT's 8-byte layouts; lowered only to exercise
  // those layouts on small files.
  std::uint64_t big_file_start = kStartBigFile;
  std::time_t creation_time = std::time(nullptr);
  // For a reproducible file: its dates in UTC rather than local time, and
  // its UUID (of the file and of its top directory) given, not random.
  bool utc_dates = false;
  std::optional<UUID> uuid;
};

// Writes a ROOT file holding one flat tree, entry by entry: for each entry,
// set() every branch's value once, then end_entry(). Baskets go to the sink
// as they fill (compressed on worker threads); close() writes the tree, the
// streamer-info record, the keys list and the free segments, then the file
// header and directory record. Nothing is complete before close() returns.
class TreeFileWriter {
 public:
  TreeFileWriter(ByteSink& sink, std::string tree_name,
                 const std::vector<BranchDefinition>& branches, WriterOptions options);
  ~TreeFileWriter();
  TreeFileWriter(const TreeFileWriter&) = delete;
  TreeFileWriter& operator=(const TreeFileWriter&) = delete;

  // Converts `value` to the branch's type, as a C++ conversion would.
  template <typename T>
  void set(std::size_t branch, T value) {
    Column& c = columns_[branch];
    std::uint8_t* at = c.pending.data() + c.pending_entries * static_cast<std::size_t>(c.bytes);
    store_big_endian(at, leaf_bits(c.type, value), c.bytes);
    ++c.values;
  }
  void end_entry();
  void close();

  std::int64_t entries() const { return entries_; }

 private:
  struct Column {
    LeafType type;
    int bytes;
    std::int32_t basket_entries;  // entries per basket
    std::vector<std::uint8_t> pending;
    std::size_t pending_entries = 0;
    std::int64_t pending_first = 0;
    std::int64_t values = 0;  // set() calls so far
    std::int32_t baskets_submitted = 0;
    BranchSummary summary;
  };

  void submit_pending(Column& c);
  void place_basket(Basket& basket);
  // A key for a record in the top directory, the only one.
  KeyHeader make_key(const std::string& class_name, const std::string& name,
                     const std::string& title) const;

  // The tree record's content, its branches apart: filled in as baskets are
  // placed, completed by close().
  TreeSummary tree_;
  WriterOptions options_;
  FileRecords records_;
  UUID uuid_;
  std::vector<Column> columns_;
  std::int64_t entries_ = 0;
  std::int32_t nbytes_name_ = 0;
  bool closed_ = false;
  std::unique_ptr<BasketPipeline> pipeline_;
};

}  // namespace root_writer
