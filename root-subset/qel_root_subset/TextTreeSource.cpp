#include "qel_root_subset/TextTreeSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "qel_root_subset/EntryLineCount.h"
#include "qel_root_subset/Geant4CsvFormat.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/TextTreeError.h"
#include "qel_root_subset/WorkerPool.h"

namespace qel_root_subset {

namespace {

// Refuses a CSV ntuple whose rows, from byte `rows_begin`, end in a line
// without '\n': `last_line` is its number.
void refuse_cut_last_line(const TextTreeFile& file, std::uint64_t rows_begin, long long last_line) {
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // gone: reading it says so
  struct stat info {};
  char last = '\n';
  if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > rows_begin &&
      ::pread(fd, &last, 1, info.st_size - 1) != 1)
    last = '\n';
  ::close(fd);
  if (last != '\n')
    throw TextTreeError(file.path() + ":" + std::to_string(last_line) + ": " + cut_line_message());
}

}  // namespace

Long64_t count_text_entries(TextTreeFile& file) {
  const bool csv = file.format().is_csv();
  const long header_lines = file.line_number();
  const std::uint64_t rows_begin = file.position();
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file.path(), ec);
  const unsigned threads = ec ? 1 : count_threads_for(bytes);
  std::optional<Long64_t> counted;
  if (threads > 1) counted = count_entry_lines(file.path(), rows_begin, threads, csv);
  if (!counted) {
    // One thread, or a read problem that the sequential scan names.
    std::string_view line;
    Long64_t rows = 0;
    while (file.next_line(line)) {
      if (!skips_line(line, file.format())) ++rows;
    }
    counted = rows;
  }
  // Every line of a CSV ntuple is a row, so the last one's number is known.
  if (csv) refuse_cut_last_line(file, rows_begin, header_lines + *counted);
  return *counted;
}

namespace {

// The std::vector a vector column of a CSV ntuple stands for, as the
// TBranchElement of a ROOT file that holds one names its class.
std::string vector_class(char type) {
  const char* element = type == 'C' ? "string" : type_name_of_letter(type);
  return std::string("vector<") + element + ">";
}

}  // namespace

std::unique_ptr<TreeModel> text_tree_model(const std::string& tree_name,
                                           const std::vector<Branch>& branches, Long64_t entries,
                                           const std::string& title) {
  auto tree = std::make_unique<TreeModel>();
  tree->name = tree_name;
  tree->title = title;
  tree->entries = entries;
  for (const auto& b : branches) {
    auto branch = b.vector
                      ? std::make_unique<BranchModel>("TBranchElement", b.name, b.name)
                      : std::make_unique<BranchModel>("TBranch", b.name, b.name + "/" + b.type);
    LeafModel leaf;
    leaf.class_name = b.vector ? "TLeafElement" : leaf_class_of_letter(b.type);
    leaf.name = b.name;
    leaf.title = b.name;
    leaf.len_type = b.vector ? 0 : value_size_of_letter(b.type);
    leaf.is_unsigned = b.type == 'i' || b.type == 'l' || b.type == 's' || b.type == 'b';
    if (b.vector) {
      // A whole container, not a member of a split object.
      branch->element.class_name = vector_class(b.type);
      branch->element.id = -1;
      leaf.element_type = branch->element.class_name;
    }
    branch->add_leaf(std::move(leaf));
    tree->branches.push_back(std::move(branch));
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
  format_ = std::make_shared<const RowFormat>(file.format());
  rows_begin_ = file.position();
  first_line_ = file.line_number() + 1;
  model_ = text_tree_model(tree_name, format_->branches, entries, file.title());
  slots_.assign(format_->branches.size(), Slot{});
  // Opened after the description was read: a file replaced in between is told
  // by its identity.
  chunks_ = std::make_shared<const TextChunks>(path_, rows_begin_, chunk_size_);
}

TextTreeSource::~TextTreeSource() = default;

void* TextTreeSource::bind(const std::string& name, char type) {
  const std::vector<Branch>& branches = format_->branches;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (branches[i].name != name) continue;
    if (branches[i].type != type || branches[i].vector) return nullptr;
    if (std::find(bound_.begin(), bound_.end(), i) == bound_.end()) bound_.push_back(i);
    bind_calls_.push_back(i);
    return slot_address(slots_[i], type);
  }
  return nullptr;
}

void TextTreeSource::restart() {
  ahead_.clear();
  next_chunk_ = 0;
  current_ = std::make_shared<const ParsedRows>();
  current_first_ = 0;
  current_line_ = first_line_;
  positioned_ = true;
}

void TextTreeSource::submit_next() {
  // The job shares what it reads: it may outlive this source if the loop stops.
  ahead_.push_back(pool_.submit_quietly([chunks = chunks_, k = next_chunk_++, format = format_] {
    return chunks->parse(k, *format);
  }));
}

void TextTreeSource::advance_to(Long64_t local) {
  while (local >= current_first_ + current_->rows) {
    if (!current_->error.empty()) {
      throw TextTreeError(path_ + ":" + std::to_string(current_line_ + current_->error_line) +
                          ": " + current_->error);
    }
    current_first_ += current_->rows;
    current_line_ += current_->lines;
    // Top up in batches, once half of what was parsed ahead is used, so that
    // the threads are woken once a batch.
    if (ahead_.size() <= in_flight_ / 2) {
      while (ahead_.size() < in_flight_ + 1 && next_chunk_ < chunks_->count()) submit_next();
      pool_.wake();
    }
    if (ahead_.empty()) {
      throw TextTreeError(path_ + ": holds " + std::to_string(current_first_) +
                          " entries, fewer than the " + std::to_string(model_->entries) +
                          " counted when it was added; was it changed since?");
    }
    std::future<ParsedRows> next = std::move(ahead_.front());
    ahead_.pop_front();
    current_ = std::make_shared<const ParsedRows>();
    current_ = std::make_shared<const ParsedRows>(next.get());
  }
}

void TextTreeSource::position(Long64_t local) {
  try {
    if (!positioned_ || local < current_first_) restart();
    advance_to(local);
  } catch (...) {
    // The position no longer matches what was read: the next read starts over.
    positioned_ = false;
    throw;
  }
}

void TextTreeSource::read(Long64_t local) {
  position(local);
  const std::size_t width = format_->branches.size();
  const Slot* row =
      current_->values.data() + static_cast<std::size_t>(local - current_first_) * width;
  for (const std::size_t i : bound_) slots_[i] = row[i];
}

bool TextTreeSource::read_block(Long64_t local, ColumnBlock& block) {
  position(local);
  // The chunk's rows before a malformed one, if any: its message comes when
  // the reader asks for the entry after them.
  block.first = current_first_;
  block.end = current_first_ + current_->rows;
  block.keep.assign(1, current_);
  block.views.clear();
  const std::size_t width = format_->branches.size();
  const auto* rows = reinterpret_cast<const unsigned char*>(current_->values.data());
  for (const std::size_t i : bind_calls_)
    block.views.push_back(
        {rows + i * sizeof(Slot), width * sizeof(Slot), format_->branches[i].type});
  return true;
}

}  // namespace qel_root_subset
