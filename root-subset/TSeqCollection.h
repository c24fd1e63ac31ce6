#pragma once

#include <vector>

#include "TObject.h"

// An ordered collection of objects that it does not own (the owner is the
// tree, branch or directory that hands it out): the base of TObjArray and
// TList, as in ROOT.
class TSeqCollection : public TObject {
 public:
  Int_t GetEntries() const { return static_cast<Int_t>(objects_.size()); }
  Int_t GetSize() const { return GetEntries(); }
  // The object at `index`, or nullptr outside 0..GetEntries()-1.
  TObject* At(Int_t index) const {
    return index >= 0 && index < GetEntries() ? objects_[static_cast<std::size_t>(index)] : nullptr;
  }
  void Add(TObject* object) { objects_.push_back(object); }
  const char* ClassName() const override { return "TSeqCollection"; }

 protected:
  std::vector<TObject*> objects_;
};

// Walks a collection: each call gives the next object, then nullptr at its end.
class TIter {
 public:
  explicit TIter(const TSeqCollection* collection) : collection_(collection) {}
  TObject* operator()() { return Next(); }
  TObject* Next() { return collection_ != nullptr ? collection_->At(next_++) : nullptr; }
  void Reset() { next_ = 0; }

 private:
  const TSeqCollection* collection_;
  Int_t next_ = 0;
};
