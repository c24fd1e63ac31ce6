#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TKey.h"
#include "TList.h"
#include "TObject.h"

class TTree;

namespace qel_root_subset {
struct OpenFile;
}

// A directory of a ROOT file: its keys, its subdirectories and the objects it
// holds. Everything it hands out is owned by the file and goes with it.
//
// The subset reads trees only: Get gives a TTree (a TNtuple, a TNtupleD) and
// nullptr for an object of any other class, which ROOT would read.
class TDirectory : public TNamed {
 public:
  TDirectory(qel_root_subset::OpenFile* file, std::string name, std::string path);
  ~TDirectory() override;
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;

  // The keys of this directory, as its keys list holds them (every cycle).
  virtual TList* GetListOfKeys();
  // The subdirectory at `path` ("dir" or "dir/sub"), or nullptr when there is
  // none or it is not a directory.
  virtual TDirectory* GetDirectory(const char* path);
  // The object at `namecycle` ("tree", "dir/tree"; the highest cycle), or
  // nullptr when there is none or it is not a tree.
  virtual TObject* Get(const char* namecycle);
  template <class T>
  T* Get(const char* namecycle) {
    return dynamic_cast<T*>(Get(namecycle));
  }
  const char* ClassName() const override { return "TDirectoryFile"; }

 protected:
  // This directory's path from the top ("" for the top directory).
  std::string FullPath(const std::string& name) const;

  qel_root_subset::OpenFile* file_;

 private:
  std::string path_;
  bool keys_read_ = false;
  std::vector<std::unique_ptr<TKey>> keys_;
  TList key_list_;
};
