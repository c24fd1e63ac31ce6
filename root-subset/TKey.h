#pragma once

#include <string>

#include "Rtypes.h"
#include "TObject.h"

// One key of a directory: the name, title, class and cycle of an object stored
// in the file, known without reading the object.
class TKey : public TNamed {
 public:
  TKey(std::string name, std::string title, std::string class_name, Short_t cycle)
      : TNamed(std::move(name), std::move(title)),
        class_name_(std::move(class_name)),
        cycle_(cycle) {}
  // The class of the object the key stores ("TTree", "TDirectoryFile", "TH1D", ...).
  virtual const char* GetClassName() const { return class_name_.c_str(); }
  Short_t GetCycle() const { return cycle_; }
  const char* ClassName() const override { return "TKey"; }

 private:
  std::string class_name_;
  Short_t cycle_;
};
