#pragma once

#include <memory>
#include <string>
#include <vector>

class TFile;
class TTree;

namespace qel {

// One object stored in a ROOT file: its path from the top directory, as -T
// takes a tree's ("dir/sub/tree"), and the class its key names.
struct StoredObject {
  std::string path;
  std::string class_name;
  // A TTree, TNtuple or TNtupleD; or an RNTuple, which a reader that reads
  // them (the bundled one) reads as a tree of its top-level fields.
  bool is_tree() const;
  bool is_rntuple() const;
};

// Whether `path` begins with the four bytes of ROOT's file header.
bool starts_as_root_file(const std::string& path);

// The ROOT file `path`, open for reading through ROOT's TFile. Throws
// qel::Error naming the file when it cannot be opened as a ROOT file; a
// damaged file throws the reader's own error (a std::runtime_error naming the
// file).
std::unique_ptr<TFile> open_root_file(const std::string& path);

// Every object of the ROOT file `file` at any depth, through ROOT's TFile
// interface, without reading any of them: directories are walked into (and
// not listed themselves), each path comes once (the key of its highest cycle
// is the one read), in the order of the keys lists.
std::vector<StoredObject> stored_objects(TFile& file);
// The same, of the file at `path`, opened with open_root_file.
std::vector<StoredObject> stored_objects(const std::string& path);

// The paths of the trees among `objects`.
std::vector<std::string> tree_paths(const std::vector<StoredObject>& objects);

// The branch names of `tree` as a run's definitions name them, every
// sub-branch after its branch, at any depth.
std::vector<std::string> branch_names(TTree& tree);

}  // namespace qel
