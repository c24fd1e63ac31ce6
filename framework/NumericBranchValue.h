#pragma once

#include <memory>
#include <string>

#include "NumericType.h"

class TTreeReader;

namespace qel {

// The value of one branch in the entry on which the reader stands, whatever
// its basic type: it holds a TTreeReaderValue of the branch's own type (ROOT
// reads a branch through no other) and converts the value on request. One
// virtual call per value read; the type is settled once, when it is created.
class NumericBranchValue {
 public:
  // Registers a value of `type` for `branch` on `reader`; create it before the
  // reader loads its first entry.
  static std::unique_ptr<NumericBranchValue> Create(TTreeReader& reader, const std::string& branch,
                                                    NumericType type);
  virtual ~NumericBranchValue() = default;

  // The value as a double: exact for every type but 64-bit integers beyond
  // 2^53, which are rounded; binning needs no more. Throws qel::Error when the
  // reader stands on no entry.
  virtual double AsDouble() = 0;
  // Whether the value is not zero (a Bool_t: whether it is true).
  virtual bool IsNonZero() = 0;
};

}  // namespace qel
