#pragma once

#include "TSeqCollection.h"

// An array of objects that it does not own (the owner is the tree or branch
// that hands it out).
class TObjArray : public TSeqCollection {
 public:
  Int_t GetEntriesFast() const { return GetEntries(); }
  TObject* UncheckedAt(Int_t index) const { return objects_[static_cast<std::size_t>(index)]; }
  const char* ClassName() const override { return "TObjArray"; }
};
