#pragma once

#include "Rtypes.h"
#include "TTreeReader.h"
#include "qel_root_subset/ReaderValueBase.h"

// The value of one branch in the entry on which the reader stands. T must be
// the branch's own type (char, unsigned char, short, unsigned short, int, unsigned
// int, long long, unsigned long long, float, double, bool); otherwise, or when
// the branch is missing, the reader's next read reports kEntryDictionaryError and
// Get() returns nullptr.
template <typename T>
class TTreeReaderValue : public qel_root_subset::ReaderValueBase {
 public:
  TTreeReaderValue(TTreeReader& reader, const char* branchname)
      : ReaderValueBase(reader, branchname, qel_root_subset::branch_type_letter<T>()) {}

  T* Get() { return static_cast<T*>(address()); }
  T* operator->() { return Get(); }
  T& operator*() { return *Get(); }
};
