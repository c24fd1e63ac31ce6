#pragma once

#include "Rtypes.h"
#include "TTreeReader.h"
#include "qel_root_subset/ReaderValueBase.h"

// The value of one branch in the entry on which the reader stands. T must be
// the branch's own type (D double, F float, I int, i unsigned int, L long long,
// l unsigned long long, S short, s unsigned short, O bool); otherwise, or when
// the branch is missing, the reader's next read reports kEntryBadReader and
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
