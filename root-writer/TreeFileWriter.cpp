/*
 * Collects values per branch in big-endian buffers, cuts them into baskets and writes the file
 * around them. end_entry() hands each full buffer to the pipeline, which calls place_basket() to
 * append the basket and note its position in the branch's summary. close() sends the partly filled
 * buffers, finishes the pipeline and only then writes the tree record from those summaries,
 * followed by the streamer information and the closing records.
 */
#include "TreeFileWriter.h"

#include <algorithm>
#include <stdexcept>

#include "StreamerInfoRecord.h"
#include "TreeClasses.h"

namespace root_writer {

namespace {

constexpr std::uint64_t kBegin = kFirstRecord;  // the top directory's record
// Stored as the tree's auto_flush when no single entry count describes the baskets of all
// branches.
constexpr std::int64_t kNoFixedClusters = -30000000;

// Four baskets per thread, counting at least one thread: 0 threads give 4, 8 threads give 32.
std::size_t in_flight_limit(unsigned threads) {
  return 4 * static_cast<std::size_t>(std::max(1u, threads));
}

}  // namespace

// records_ and uuid_ are initialised from options_, which works because options_ is declared
// before them.
TreeFileWriter::TreeFileWriter(ByteSink& sink, std::string tree_name,
                               const std::vector<BranchDefinition>& branches, WriterOptions options)
    : options_(std::move(options)),
      records_(sink, options_.compression, options_.big_file_start, options_.creation_time,
               options_.utc_dates),
      uuid_(options_.uuid ? *options_.uuid : random_uuid()) {
  tree_.name = std::move(tree_name);
  tree_.title = options_.tree_title;
  int widest = 1;
  for (const auto& b : branches) widest = std::max(widest, leaf_type_info(b.type).bytes);
  // At least 8 bytes, so that even a tiny setting leaves room for one 8-byte value and the
  // division below does not give 0 entries for it.
  const std::int32_t basket_bytes = std::max<std::int32_t>(options_.basket_bytes, 8);
  for (const auto& b : branches) {
    Column c;
    c.type = b.type;
    c.bytes = leaf_type_info(b.type).bytes;
    // With 32000 bytes and a widest branch of 8 bytes, shared boundaries give every branch 4000
    // entries, so a 4-byte branch uses 16000 bytes. Without them, that branch holds 8000 entries.
    c.basket_entries = basket_bytes / (options_.shared_basket_boundaries ? widest : c.bytes);
    // Allocated at full size now, because set() writes straight to its slot without growing the
    // buffer.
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
  nbytes_name_ = records_.write_top_directory(options_.file_name, options_.file_title);
}

// Does not call close(). pipeline_ is declared last and so destroyed first, while the columns and
// records its callback uses still exist.
TreeFileWriter::~TreeFileWriter() = default;

// A second set() in one entry overwrites the same slot, as the slot moves on only here. The
// running count reveals both that and a missing call: after entry 0, `values` must be 1.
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
  // The index comes from the column's address, so `c` must be an element of columns_, not a copy.
  basket.branch = static_cast<std::size_t>(&c - columns_.data());
  basket.index = c.baskets_submitted++;
  basket.first_entry = c.pending_first;
  basket.entries = static_cast<std::int32_t>(c.pending_entries);
  basket.value_bytes = c.bytes;
  basket.data = std::move(c.pending);
  // Trims the last, partly filled basket to the entries it really holds; a full one keeps its
  // size.
  basket.data.resize(c.pending_entries * static_cast<std::size_t>(c.bytes));
  c.pending_first += static_cast<std::int64_t>(c.pending_entries);
  c.pending_entries = 0;
  // The move above gave the buffer away, so set() needs a new one of full size.
  c.pending.assign(static_cast<std::size_t>(c.basket_entries) * static_cast<std::size_t>(c.bytes),
                   0);
  pipeline_->submit(std::move(basket));
}

// The header records the current file position, so nothing may be appended between asking for it
// and writing header and data. The three basket vectors grow together, so one index means the same
// basket in each.
void TreeFileWriter::place_basket(Basket& basket) {
  BranchSummary& s = columns_[basket.branch].summary;
  BasketPlacement placed;
  records_.append(basket_header(basket, s.name, tree_.name, s.basket_size, records_.datime(),
                                records_.position(), kBegin, placed));
  const std::vector<std::uint8_t>& stored = basket.compressed ? *basket.compressed : basket.data;
  records_.append(stored.data(), stored.size());
  s.basket_bytes.push_back(placed.nbytes);
  s.basket_entry.push_back(basket.first_entry);
  s.basket_seek.push_back(placed.seek);
  // tot_bytes counts the key plus the data before compression, zip_bytes what the record takes in
  // the file.
  s.tot_bytes += placed.key_length + placed.objlen;
  s.zip_bytes += placed.nbytes;
  tree_.tot_bytes += placed.key_length + placed.objlen;
  tree_.zip_bytes += placed.nbytes;
}

KeyHeader TreeFileWriter::make_key(const std::string& class_name, const std::string& name,
                                   const std::string& title) const {
  return records_.make_key(class_name, name, title, kBegin);
}

void TreeFileWriter::close() {
  if (closed_) throw std::logic_error("the file is closed already");
  // Set before any work, so a close() that throws cannot be run a second time.
  closed_ = true;
  for (auto& c : columns_) {
    if (c.pending_entries > 0) submit_pending(c);
  }
  // Must come before the loop below, which copies the summaries that place_basket() fills in.
  pipeline_->finish();

  tree_.entries = entries_;
  bool shared = true;
  std::vector<LeafType> types;
  for (auto& c : columns_) {
    c.summary.entries = entries_;
    // Baskets of 4000 entries in every branch give an auto_flush of 4000; 4000 in one and 8000 in
    // another give kNoFixedClusters.
    shared = shared && c.basket_entries == columns_.front().basket_entries;
    types.push_back(c.type);
    tree_.branches.push_back(c.summary);
  }
  tree_.auto_flush =
      shared && !columns_.empty() ? columns_.front().basket_entries : kNoFixedClusters;

  // The key is made first because the content is built with the key's length. write_record()
  // returns the key that the closing step below needs.
  KeyHeader tree_key = make_key("TTree", tree_.name, tree_.title);
  tree_key = records_.write_record(tree_key, tree_object(tree_, tree_key.length()), true);

  KeyHeader info_key = make_key("TList", "StreamerInfo", "Doubly linked list");
  info_key = records_.write_record(
      info_key, streamer_info_list(classes_of_flat_tree(types), info_key.length()), true);

  records_.finish_one_object_file(tree_key, info_key, options_.file_name, options_.file_title,
                                  nbytes_name_, uuid_);
}

}  // namespace root_writer
