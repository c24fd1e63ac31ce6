#pragma once

#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include <memory>
#include <string>
#include <variant>

#include "Errors.h"
#include "NumericType.h"

namespace qel {

// The value of one branch in the entry on which the reader stands, whatever
// its basic type: it holds a TTreeReaderValue of the branch's own type (ROOT
// reads a branch through no other) and converts the value on request. The
// type is settled once, when it is created; a read is a switch on it, inline,
// with no virtual call and no look-up.
class NumericBranchValue {
 public:
  // Registers a value of `type` for `branch` on `reader`; create it before the
  // reader loads its first entry.
  static std::unique_ptr<NumericBranchValue> Create(TTreeReader& reader, const std::string& branch,
                                                    NumericType type);
  NumericBranchValue(TTreeReader& reader, const std::string& branch, NumericType type);

  // The value as a double: exact for every type but 64-bit integers beyond
  // 2^53, which are rounded; binning needs no more. Throws qel::Error when the
  // reader stands on no entry.
  double AsDouble() {
    switch (type_) {
      case NumericType::kChar:
        return get<Char_t>();
      case NumericType::kUChar:
        return get<UChar_t>();
      case NumericType::kShort:
        return get<Short_t>();
      case NumericType::kUShort:
        return get<UShort_t>();
      case NumericType::kInt:
        return get<Int_t>();
      case NumericType::kUInt:
        return get<UInt_t>();
      case NumericType::kLong64:
        return static_cast<double>(get<Long64_t>());
      case NumericType::kULong64:
        return static_cast<double>(get<ULong64_t>());
      case NumericType::kFloat:
        return get<Float_t>();
      case NumericType::kDouble:
        return get<Double_t>();
      case NumericType::kBool:
        return get<Bool_t>() ? 1.0 : 0.0;
    }
    return 0;
  }
  // Whether the value is not zero (a Bool_t: whether it is true).
  bool IsNonZero() {
    switch (type_) {
      case NumericType::kChar:
        return get<Char_t>() != 0;
      case NumericType::kUChar:
        return get<UChar_t>() != 0;
      case NumericType::kShort:
        return get<Short_t>() != 0;
      case NumericType::kUShort:
        return get<UShort_t>() != 0;
      case NumericType::kInt:
        return get<Int_t>() != 0;
      case NumericType::kUInt:
        return get<UInt_t>() != 0;
      case NumericType::kLong64:
        return get<Long64_t>() != 0;
      case NumericType::kULong64:
        return get<ULong64_t>() != 0;
      case NumericType::kFloat:
        return get<Float_t>() != 0;
      case NumericType::kDouble:
        return get<Double_t>() != 0;
      case NumericType::kBool:
        return get<Bool_t>();
    }
    return false;
  }

 private:
  template <typename T>
  T get() {
    const T* address = std::get<std::unique_ptr<TTreeReaderValue<T>>>(value_)->Get();
    if (address == nullptr) no_entry();
    return *address;
  }
  [[noreturn]] void no_entry() const;

  NumericType type_;
  std::string branch_;
  std::variant<
      std::unique_ptr<TTreeReaderValue<Char_t>>, std::unique_ptr<TTreeReaderValue<UChar_t>>,
      std::unique_ptr<TTreeReaderValue<Short_t>>, std::unique_ptr<TTreeReaderValue<UShort_t>>,
      std::unique_ptr<TTreeReaderValue<Int_t>>, std::unique_ptr<TTreeReaderValue<UInt_t>>,
      std::unique_ptr<TTreeReaderValue<Long64_t>>, std::unique_ptr<TTreeReaderValue<ULong64_t>>,
      std::unique_ptr<TTreeReaderValue<Float_t>>, std::unique_ptr<TTreeReaderValue<Double_t>>,
      std::unique_ptr<TTreeReaderValue<Bool_t>>>
      value_;
};

}  // namespace qel
