#include "qel_root_subset/TextTreeSource.h"

#include <filesystem>
#include <system_error>

#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/ParallelRowCheck.h"
#include "qel_root_subset/TextTreeError.h"

namespace qel_root_subset {

Long64_t count_text_entries(TextTreeFile& file) {
  // A large file is checked by several threads at once; if they find a problem,
  // the file is read on in line so that the error names the first bad row.
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file.path(), ec);
  const unsigned threads = ec ? 1 : check_threads_for(bytes);
  if (threads > 1) {
    if (auto rows = count_rows_in_parallel(file.path(), file.position(), file.branches(), threads))
      return *rows;
  }
  while (file.read_entry(nullptr)) {
  }
  return file.entries_read();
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
    : tree_name_(tree_name) {
  file_.open_tree(path, tree_name);
  tree_ = text_tree_model(tree_name, file_.branches(), entries);
  slots_.assign(file_.branches().size(), Slot{});
}

void* TextTreeSource::bind(const std::string& name, char type) {
  const auto& branches = file_.branches();
  for (std::size_t i = 0; i < branches.size(); ++i) {
    if (branches[i].name == name)
      return branches[i].type == type ? slot_address(slots_[i], type) : nullptr;
  }
  return nullptr;
}

void TextTreeSource::reopen() {
  const std::vector<Branch> before = file_.branches();
  file_.open_tree(file_.path(), tree_name_);
  if (file_.branches() != before) throw TextTreeError(file_.path() + ": changed while it was read");
  next_local_ = 0;
  positioned_ = true;
}

void TextTreeSource::read(Long64_t local) {
  try {
    if (!positioned_ || local < next_local_) reopen();
    while (next_local_ < local && file_.read_entry(nullptr)) ++next_local_;
    if (next_local_ == local && file_.read_entry(slots_.data())) {
      ++next_local_;
      return;
    }
    throw TextTreeError(file_.path() + ": holds " + std::to_string(file_.entries_read()) +
                        " entries, fewer than the " + std::to_string(tree_->GetEntries()) +
                        " counted when it was added; was it changed since?");
  } catch (...) {
    // The file's position no longer matches next_local_: the next read reopens it.
    positioned_ = false;
    throw;
  }
}

}  // namespace qel_root_subset
