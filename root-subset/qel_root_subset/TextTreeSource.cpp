#include "qel_root_subset/TextTreeSource.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "qel_root_subset/EntryLineCount.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/WorkerPool.h"

namespace qel_root_subset {

Long64_t count_text_entries(TextTreeFile& file) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file.path(), ec);
  const unsigned threads = ec ? 1 : count_threads_for(bytes);
  if (threads > 1) {
    if (auto rows = count_entry_lines(file.path(), file.position(), threads)) return *rows;
  }
  // One thread, or a read problem that the sequential scan names.
  std::string_view line;
  Long64_t rows = 0;
  while (file.next_line(line)) {
    if (!is_blank_or_comment(line)) ++rows;
  }
  return rows;
}

std::unique_ptr<TTree> text_tree_model(const std::string& tree_name,
                                       const std::vector<Branch>& branches, Long64_t entries) {
  auto tree = std::make_unique<TTree>(tree_name, "", entries);
  for (const auto& b : branches) {
    auto branch = std::make_unique<TBranch>("TBranch", b.name, b.name + "/" + b.type);
    TLeaf::Description leaf;
    leaf.class_name = leaf_class_of_letter(b.type);
    leaf.name = b.name;
    leaf.title = b.name;
    leaf.len_type = value_size_of_letter(b.type);
    leaf.is_unsigned = b.type == 'i' || b.type == 'l' || b.type == 's';
    branch->AddLeaf(std::move(leaf));
    tree->AddBranch(std::move(branch));
  }
  return tree;
}

TextTreeSource::TextTreeSource(const std::string& path, const std::string& tree_name,
                               Long64_t entries)
    : TextTreeSource(path, tree_name, entries, WorkerPool::shared(),
                     TextChunks::kDefaultChunkSize) {}

TextTreeSource::TextTreeSource(const std::string& path, const std::string& tree_name,
                               Long64_t entries, WorkerPool& pool, std::size_t chunk_size)
    : path_(path),
      tree_name_(tree_name),
      pool_(pool),
      chunk_size_(chunk_size),
      // Enough chunks in flight to keep every thread busy, few enough that
      // memory stays flat whatever the file's size.
      in_flight_(std::min<std::size_t>(2 * pool.threads(), 16)) {
  TextTreeFile file;
  file.open_tree(path, tree_name);
  branches_ = file.branches();
  shared_branches_ = std::make_shared<const std::vector<Branch>>(branches_);
  rows_begin_ = file.position();
  first_line_ = file.line_number() + 1;
  tree_ = text_tree_model(tree_name, branches_, entries);
  slots_.assign(branches_.size(), Slot{});
  // Opened after the description was read: a file replaced in between is told
  // by its identity.
  chunks_ = std::make_shared<const TextChunks>(path_, rows_begin_, chunk_size_);
}

TextTreeSource::~TextTreeSource() = default;

void* TextTreeSource::bind(const std::string& name, char type) {
  for (std::size_t i = 0; i < branches_.size(); ++i) {
    if (branches_[i].name != name) continue;
    if (branches_[i].type != type) return nullptr;
    if (std::find(bound_.begin(), bound_.end(), i) == bound_.end()) bound_.push_back(i);
    return slot_address(slots_[i], type);
  }
  return nullptr;
}

void TextTreeSource::restart() {
  ahead_.clear();
  next_chunk_ = 0;
  current_ = ParsedRows{};
  current_first_ = 0;
  current_line_ = first_line_;
  positioned_ = true;
}

void TextTreeSource::submit_next() {
  // The job shares what it reads: it may outlive this source if the loop stops.
  ahead_.push_back(
      pool_.submit_quietly([chunks = chunks_, k = next_chunk_++, branches = shared_branches_] {
        return chunks->parse(k, *branches);
      }));
}

void TextTreeSource::advance_to(Long64_t local) {
  while (local >= current_first_ + current_.rows) {
    if (!current_.error.empty()) {
      throw TextTreeError(path_ + ":" + std::to_string(current_line_ + current_.error_line) + ": " +
                          current_.error);
    }
    current_first_ += current_.rows;
    current_line_ += current_.lines;
    // Top up in batches, once half of what was parsed ahead is used, so that
    // the threads are woken once a batch.
    if (ahead_.size() <= in_flight_ / 2) {
      while (ahead_.size() < in_flight_ + 1 && next_chunk_ < chunks_->count()) submit_next();
      pool_.wake();
    }
    if (ahead_.empty()) {
      throw TextTreeError(path_ + ": holds " + std::to_string(current_first_) +
                          " entries, fewer than the " + std::to_string(tree_->GetEntries()) +
                          " counted when it was added; was it changed since?");
    }
    std::future<ParsedRows> next = std::move(ahead_.front());
    ahead_.pop_front();
    current_ = ParsedRows{};
    current_ = next.get();
  }
}

void TextTreeSource::read(Long64_t local) {
  try {
    if (!positioned_ || local < current_first_) restart();
    advance_to(local);
    const std::size_t width = branches_.size();
    const Slot* row =
        current_.values.data() + static_cast<std::size_t>(local - current_first_) * width;
    for (const std::size_t i : bound_) slots_[i] = row[i];
  } catch (...) {
    // The position no longer matches what was read: the next read starts over.
    positioned_ = false;
    throw;
  }
}

}  // namespace qel_root_subset
