#pragma once

#include <vector>

#include "TObject.h"

// A list of objects that it does not own (the owner is the directory that
// hands it out, as a directory's list of keys is).
class TList : public TObject {
 public:
  Int_t GetSize() const { return static_cast<Int_t>(objects_.size()); }
  Int_t GetEntries() const { return GetSize(); }
  // The object at `index`, or nullptr outside 0..GetSize()-1.
  TObject* At(Int_t index) const {
    return index >= 0 && index < GetSize() ? objects_[static_cast<std::size_t>(index)] : nullptr;
  }
  void Add(TObject* object) { objects_.push_back(object); }
  const char* ClassName() const override { return "TList"; }

 private:
  std::vector<TObject*> objects_;
};

// Walks a list: each call gives the next object, then nullptr at its end.
class TIter {
 public:
  explicit TIter(const TList* list) : list_(list) {}
  TObject* operator()() { return Next(); }
  TObject* Next() { return list_ != nullptr ? list_->At(next_++) : nullptr; }
  void Reset() { next_ = 0; }

 private:
  const TList* list_;
  Int_t next_ = 0;
};
