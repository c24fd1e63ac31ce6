/*
 * Finds directories and trees in a ROOT file by their path from the top and hands them out as raw
 * pointers. TFile::Open creates the OpenFile that owns the records and whatever was handed out;
 * every TDirectory of the file shares it through file_. Get and GetDirectory look in its maps
 * first, then among the keys in the records, and store what they build, so asking again for the
 * same path gives the same object.
 */
#include "TFile.h"

#include <map>

#include "TTree.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/TreeSource.h"
#include "root-io/records/RootFile.h"

namespace qel_root_subset {

// What an open TFile owns: the file's records, the subdirectories and trees
// handed out, by their path from the top.
struct OpenFile {
  explicit OpenFile(const std::string& path) : records(path) {}
  RootFile records;
  std::map<std::string, std::unique_ptr<TDirectory>> directories;
  struct Tree {
    // Declared before the tree so that it is destroyed after it: the TTree keeps a pointer into
    // this model.
    std::unique_ptr<RootTreeModel> model;
    std::unique_ptr<TTree> tree;  // over model->tree
  };
  std::map<std::string, Tree> trees;
};

}  // namespace qel_root_subset

namespace {

bool is_directory_class(const std::string& name) {
  return name == "TDirectory" || name == "TDirectoryFile";
}

// An RNTuple is read as a tree too: its top-level fields are the branches.
bool is_tree_class(const std::string& name) {
  return name == "TTree" || name == "TNtuple" || name == "TNtupleD" || name == "ROOT::RNTuple";
}

// "tree;2" names cycle 2 of "tree": the subset reads the highest cycle only.
std::string without_cycle(const std::string& namecycle) {
  const auto semicolon = namecycle.rfind(';');
  const auto slash = namecycle.rfind('/');
  // A semicolon counts only in the last path part: "dir/tree;2" becomes "dir/tree", while "a;1/b"
  // stays whole.
  if (semicolon == std::string::npos || (slash != std::string::npos && semicolon < slash))
    return namecycle;
  return namecycle.substr(0, semicolon);
}

}  // namespace

TDirectory::TDirectory(qel_root_subset::OpenFile* file, std::string name, std::string path)
    : TNamed(std::move(name), ""), file_(file), path_(std::move(path)) {}

TDirectory::~TDirectory() = default;

std::string TDirectory::FullPath(const std::string& name) const {
  return path_.empty() ? name : path_ + "/" + name;
}

TList* TDirectory::GetListOfKeys() {
  if (!keys_read_) {
    std::vector<qel_root_subset::KeyHeader> headers;
    if (path_.empty()) {
      headers = file_->records.top_keys();
    } else if (const auto self = file_->records.find_key(path_)) {
      headers = file_->records.directory_keys(*self);
    }
    for (auto& header : headers) {
      // Each key has its own allocation, so the pointers in key_list_ stay good when keys_ grows.
      keys_.push_back(std::make_unique<TKey>(header.name, header.title, header.class_name,
                                             static_cast<Short_t>(header.cycle)));
      key_list_.Add(keys_.back().get());
    }
    keys_read_ = true;
  }
  return &key_list_;
}

TDirectory* TDirectory::GetDirectory(const char* path) {
  if (path == nullptr || *path == '\0') return this;
  const std::string full = FullPath(without_cycle(path));
  if (const auto found = file_->directories.find(full); found != file_->directories.end())
    return found->second.get();
  const auto key = file_->records.find_key(full);
  if (!key || !is_directory_class(key->class_name)) return nullptr;
  // The new directory gets its full path, so that "sub" asked of "dir" is looked up as "dir/sub".
  auto directory = std::make_unique<TDirectory>(file_, key->name, full);
  return file_->directories.emplace(full, std::move(directory)).first->second.get();
}

TObject* TDirectory::Get(const char* namecycle) {
  if (namecycle == nullptr || *namecycle == '\0') return nullptr;
  const std::string full = FullPath(without_cycle(namecycle));
  if (const auto found = file_->trees.find(full); found != file_->trees.end())
    return found->second.tree.get();
  const auto key = file_->records.find_key(full);
  if (!key) return nullptr;
  // Passes the caller's relative path, since GetDirectory puts path_ in front itself. Get<TTree>
  // turns the directory into nullptr by its cast.
  if (is_directory_class(key->class_name)) return GetDirectory(namecycle);
  if (!is_tree_class(key->class_name)) return nullptr;
  auto model = qel_root_subset::read_tree_model(file_->records, full);
  if (!model) return nullptr;
  auto tree = std::make_unique<TTree>(model->tree);
  TTree* handed_out = tree.get();
  // Moving the unique_ptr leaves the model at its address, so the tree's pointer to it holds.
  file_->trees.emplace(full, qel_root_subset::OpenFile::Tree{std::move(model), std::move(tree)});
  return handed_out;
}

// The base is initialised first, so file.get() is read before owned_ takes the pointer over.
TFile::TFile(std::unique_ptr<qel_root_subset::OpenFile> file, const std::string& name)
    : TDirectory(file.get(), name, ""), owned_(std::move(file)) {}

TFile::~TFile() = default;

TFile* TFile::Open(const char* name, const char* /*option*/) {
  if (name == nullptr || !qel_root_subset::is_root_file(name)) return nullptr;
  auto file = std::make_unique<qel_root_subset::OpenFile>(name);
  // The caller owns the result; deleting it ends every tree, directory and key obtained from it.
  return new TFile(std::move(file), name);
}

void TFile::Close(const char* /*option*/) {
  // The trees and directories handed out stay readable until the file is
  // deleted: nothing is held open between reads.
}
