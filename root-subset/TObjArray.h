#pragma once

#include <vector>

#include "TObject.h"

// An array of objects that it does not own (the owner is the tree or branch
// that hands it out).
class TObjArray : public TObject {
 public:
  Int_t GetEntries() const { return static_cast<Int_t>(objects_.size()); }
  Int_t GetEntriesFast() const { return GetEntries(); }
  // The object at `index`, or nullptr outside 0..GetEntries()-1.
  TObject* At(Int_t index) const {
    return index >= 0 && index < GetEntries() ? objects_[static_cast<std::size_t>(index)] : nullptr;
  }
  TObject* UncheckedAt(Int_t index) const { return objects_[static_cast<std::size_t>(index)]; }
  void Add(TObject* object) { objects_.push_back(object); }
  const char* ClassName() const override { return "TObjArray"; }

 private:
  std::vector<TObject*> objects_;
};
