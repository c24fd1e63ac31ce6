#pragma once

#include "TSeqCollection.h"

// A list of objects that it does not own (the owner is the directory that
// hands it out, as a directory's list of keys is).
class TList : public TSeqCollection {
 public:
  const char* ClassName() const override { return "TList"; }
};
