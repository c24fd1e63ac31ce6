#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TTree.h"
#include "qel_root_subset/TextTreeFile.h"
#include "qel_root_subset/TreeSource.h"

namespace qel_root_subset {

// A text tree (ROOT's TTree::ReadFile format) as a source of entries. Rows are
// read in order; going back reopens the file.
class TextTreeSource : public TreeSource {
 public:
  // Opens `path`, whose rows were counted as `entries`. Throws TextTreeError.
  TextTreeSource(const std::string& path, const std::string& tree_name, Long64_t entries);

  const std::string& path() const override { return file_.path(); }
  TTree& tree() override { return *tree_; }
  void* bind(const std::string& name, char type) override;
  void clear_bindings() override {}
  void read(Long64_t local) override;

 private:
  void reopen();

  TextTreeFile file_;
  std::string tree_name_;
  std::unique_ptr<TTree> tree_;
  std::vector<Slot> slots_;
  Long64_t next_local_ = 0;  // rows read since the file was opened
  bool positioned_ = true;   // false after a failed read: reopen first
};

// Counts (and checks) the rows of an opened text tree; several threads for a
// large file.
Long64_t count_text_entries(TextTreeFile& file);

// The tree model of a text tree's branch description.
std::unique_ptr<TTree> text_tree_model(const std::string& tree_name,
                                       const std::vector<Branch>& branches, Long64_t entries);

}  // namespace qel_root_subset
