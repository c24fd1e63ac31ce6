#include "FileContents.h"

#include <TBranch.h>
#include <TDirectory.h>
#include <TFile.h>
#include <TKey.h>
#include <TList.h>
#include <TObjArray.h>
#include <TTree.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "Errors.h"
#include "LibraryMessageFilter.h"
#include "RemoteUrl.h"
#include "RootFileCheck.h"

namespace qel {

namespace {

bool is_directory_class(const std::string& name) {
  return name == "TDirectory" || name == "TDirectoryFile";
}

// Deeper than any file is written: a damaged directory record that leads back
// to a directory above it would otherwise be walked until the stack ends.
constexpr int kDeepest = 100;

void walk(TDirectory& directory, const std::string& prefix, std::vector<StoredObject>& objects,
          std::set<std::string>& seen, const std::string& file_path, int depth) {
  if (depth > kDeepest)
    throw Error(file_path + ": directories nested more than " + std::to_string(kDeepest) +
                " deep (" + prefix.substr(0, 200) +
                "...): the file is damaged, or a directory holds itself");
  TIter next(directory.GetListOfKeys());
  while (TObject* object = next()) {
    const auto* key = static_cast<TKey*>(object);
    const std::string path = prefix + key->GetName();
    // Every cycle of a name has a key; the name is listed once.
    if (!seen.insert(path).second) continue;
    const std::string class_name = key->GetClassName();
    if (is_directory_class(class_name)) {
      if (TDirectory* sub = directory.GetDirectory(key->GetName()))
        walk(*sub, path + "/", objects, seen, file_path, depth + 1);
      continue;
    }
    objects.push_back({path, class_name});
  }
}

void add_branches(TObjArray* branches, std::vector<std::string>& names) {
  if (branches == nullptr) return;
  for (Int_t i = 0; i < branches->GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches->At(i));
    names.emplace_back(branch->GetName());
    add_branches(branch->GetListOfBranches(), names);
  }
}

}  // namespace

bool StoredObject::is_tree() const {
  return class_name == "TTree" || class_name == "TNtuple" || class_name == "TNtupleD" ||
         is_rntuple();
}

bool StoredObject::is_rntuple() const {
  return class_name == "ROOT::RNTuple";
}

bool starts_as_root_file(const std::string& path) {
  // A remote input is read only as a ROOT file, which check_input_file saw.
  if (qel_remote::is_remote_url(path)) return true;
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, sizeof magic) && std::memcmp(magic, "root", 4) == 0;
}

std::unique_ptr<TFile> open_root_file(const std::string& path) {
  // As an input is: a file not closed properly is refused, not recovered.
  check_root_file_records(path, "");
  const LibraryMessageFilter filter;
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  if (!file || file->IsZombie())
    throw Error(path + ": cannot be opened as a ROOT file; check that it is one and whole");
  return file;
}

std::vector<StoredObject> stored_objects(TFile& file) {
  std::vector<StoredObject> objects;
  std::set<std::string> seen;
  walk(file, "", objects, seen, file.GetName(), 0);
  return objects;
}

std::vector<StoredObject> stored_objects(const std::string& path) {
  return stored_objects(*open_root_file(path));
}

std::vector<std::string> tree_paths(const std::vector<StoredObject>& objects) {
  std::vector<std::string> paths;
  for (const auto& object : objects)
    if (object.is_tree()) paths.push_back(object.path);
  return paths;
}

std::vector<std::string> branch_names(TTree& tree) {
  std::vector<std::string> names;
  add_branches(tree.GetListOfBranches(), names);
  return names;
}

}  // namespace qel
