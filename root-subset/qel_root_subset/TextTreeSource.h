#pragma once

#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "qel_root_subset/TextChunks.h"
#include "qel_root_subset/TextTreeFile.h"
#include "qel_root_subset/TreeModel.h"
#include "qel_root_subset/TreeSource.h"

namespace qel_root_subset {

class WorkerPool;

// A text tree (ROOT's TTree::ReadFile format) or a Geant4 CSV ntuple as a
// source of entries. The file
// is cut into chunks of whole lines that the shared worker threads read and
// parse ahead of the reader, a fixed number at a time, taken in file order: the
// values, and the message and line of a malformed row, are those of a
// one-thread read. Going back starts the file over.
class TextTreeSource : public TreeSource {
 public:
  // Opens `path`, whose entry lines were counted as `entries`. Throws
  // TextTreeError.
  TextTreeSource(const std::string& path, const std::string& tree_name, Long64_t entries);
  TextTreeSource(const std::string& path, const std::string& tree_name, Long64_t entries,
                 WorkerPool& pool, std::size_t chunk_size);
  ~TextTreeSource() override;

  const std::string& path() const override { return path_; }
  const TreeModel& model() const override { return *model_; }
  // The identity (FileIdentity.h) of the file whose rows this source reads.
  const std::string& identity() const { return chunks_->identity(); }
  void* bind(const std::string& name, char type) override;
  void clear_bindings() override {
    bound_.clear();
    bind_calls_.clear();
  }
  void read(Long64_t local) override;
  bool read_block(Long64_t local, ColumnBlock& block) override;

 private:
  void restart();
  // Makes the chunk holding entry `local` current, starting over for an
  // entry behind it.
  void position(Long64_t local);
  // Makes the chunk holding entry `local` current; throws for a malformed row
  // before it or for a file that ends too early.
  void advance_to(Long64_t local);
  void submit_next();

  std::string path_;
  std::string tree_name_;
  // How the rows are written, shared with the jobs in flight: a copy each
  // would cost as much as a chunk's parse for a tree of many branches.
  std::shared_ptr<const RowFormat> format_;
  std::unique_ptr<TreeModel> model_;
  WorkerPool& pool_;
  std::size_t chunk_size_;
  std::size_t in_flight_;
  std::uint64_t rows_begin_ = 0;
  long first_line_ = 0;
  std::shared_ptr<const TextChunks> chunks_;  // also held by the jobs in flight
  std::size_t next_chunk_ = 0;
  std::deque<std::future<ParsedRows>> ahead_;
  // Shared with the blocks handed on; null before the first read.
  std::shared_ptr<const ParsedRows> current_;
  Long64_t current_first_ = 0;  // entry number of current_'s first row
  long current_line_ = 0;       // line number of current_'s first line
  std::vector<Slot> slots_;     // the entry the reader stands on
  std::vector<std::size_t> bound_;
  std::vector<std::size_t> bind_calls_;  // the branch of each bind() call
  bool positioned_ = false;              // false before the first read and after a failed one
};

// Counts the entry lines of an opened text tree (blank and comment lines
// excluded) or CSV ntuple, with several threads for a large file; the rows are
// checked when they are read. Throws TextTreeError for a CSV ntuple whose last
// line has no '\n'.
Long64_t count_text_entries(TextTreeFile& file);

// The tree model of a text tree's branch description or a CSV ntuple's
// columns: a TBranch of one leaf for each, except a CSV vector column, which
// is an object branch as a std::vector branch of a ROOT file is.
std::unique_ptr<TreeModel> text_tree_model(const std::string& tree_name,
                                           const std::vector<Branch>& branches, Long64_t entries,
                                           const std::string& title = "");

}  // namespace qel_root_subset
