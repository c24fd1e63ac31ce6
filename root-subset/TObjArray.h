#pragma once

#include "TSeqCollection.h"

// An array of objects that it does not own (the owner is the tree or branch
// that hands it out).
class TObjArray : public TSeqCollection {
 public:
  const char* ClassName() const override { return "TObjArray"; }
};
