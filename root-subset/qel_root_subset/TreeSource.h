#pragma once

#include <memory>
#include <string>

#include "Rtypes.h"
#include "qel_root_subset/EntryBlock.h"

namespace qel_root_subset {

struct TreeModel;

// The tree of one file of a chain, open for reading: what it holds (model()) and
// its entries, loaded one at a time into the values bound to its branches.
// Implemented for text trees and for ROOT files.
class TreeSource {
 public:
  virtual ~TreeSource() = default;

  virtual const std::string& path() const = 0;
  // Name, entries, branches and leaves; the chain hands it out as a TTree.
  virtual const TreeModel& model() const = 0;
  // Prepares branch `name` to be read as values of type letter `type` and
  // returns where read() leaves each value; nullptr when the tree has no such
  // branch, or it holds another type or more than one value per entry.
  virtual void* bind(const std::string& name, char type) = 0;
  virtual void clear_bindings() = 0;
  // Loads entry `local` (0 .. entries-1) into the bound values. Throws an
  // error naming the file (TextTreeError, RootFileError) when it cannot.
  virtual void read(Long64_t local) = 0;
  // read() for a source that holds its values in blocks: makes entry `local`
  // readable and leaves in `block` the entries around it that every bound
  // branch holds, with a view per bind() call since clear_bindings(). Returns
  // false, with `block` untouched, for a source that reads entry by entry into
  // the addresses bind() gave.
  virtual bool read_block(Long64_t local, ColumnBlock& block) {
    (void)block;
    read(local);
    return false;
  }
};

// Opens the tree `tree_name` of `path`, a ROOT file (it begins with "root"), a
// Geant4 CSV ntuple (its first line is "#class tools::wcsv::ntuple") or a text
// tree, decided by its content, whose entries were counted as `entries`
// in the file of identity `counted` (FileIdentity.h; empty: not known). Throws
// when the file cannot be opened, holds no such tree, is no longer the file
// counted, or no longer holds that many entries (a ROOT file; a text tree
// tells when its rows run out).
std::unique_ptr<TreeSource> open_tree_source(const std::string& path, const std::string& tree_name,
                                             Long64_t entries, const std::string& counted = {});

// The entries of tree `tree_name` in `path`: for a ROOT file from the tree's
// header, for a text tree by reading (and so checking) every row. Returns -1
// when the file cannot be opened or holds no such tree, or throws saying so
// when `must_hold_tree` is true. The identity of the file counted is left in
// `identity` (when given) and remembered for the path (remember_counted_identity).
Long64_t count_tree_entries(const std::string& path, const std::string& tree_name,
                            bool must_hold_tree = false, std::string* identity = nullptr);

// Whether the first bytes of `path` are ROOT's file magic.
bool is_root_file(const std::string& path);

}  // namespace qel_root_subset
