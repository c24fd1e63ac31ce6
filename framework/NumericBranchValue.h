#pragma once

#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include <memory>
#include <string>
#include <variant>

#include "Errors.h"
#include "NumericType.h"

namespace qel {

// A branch value that the reader could not give in the entry it loaded (ROOT
// hands no value when a basket cannot be decompressed). The text names the
// branch and the entry; the pass adds the file, which only the chain knows.
class UnreadableValue : public Error {
 public:
  using Error::Error;
};

// The value of one branch in the entry on which the reader stands, whatever
// its basic type: it holds a TTreeReaderValue of the branch's own type (ROOT
// reads a branch through no other) and converts the value on request. The
// type is settled once, when it is created; a read is a visit of the variant
// that holds it, inline, with no virtual call and no look-up.
class NumericBranchValue {
 public:
  // Registers a value of `type` for `branch` on `reader`; create it before the
  // reader loads its first entry.
  static std::unique_ptr<NumericBranchValue> Create(TTreeReader& reader, const std::string& branch,
                                                    NumericType type);
  NumericBranchValue(TTreeReader& reader, const std::string& branch, NumericType type);

  // The value as a double: exact for every type but 64-bit integers beyond
  // 2^53, which are rounded; binning needs no more. Throws UnreadableValue
  // when the reader holds no value for it.
  double AsDouble() {
    return std::visit([this](auto& value) { return static_cast<double>(read(*value)); }, value_);
  }
  // Whether the value is not zero (a Bool_t: whether it is true).
  bool IsNonZero() {
    return std::visit([this](auto& value) { return read(*value) != 0; }, value_);
  }
#ifdef QEL_BULK_BLOCKS
  // The bundled reader's value behind this one, as its blocks of entries name it.
  const qel_root_subset::ReaderValueBase* reader_value() const {
    return std::visit(
        [](const auto& value) -> const qel_root_subset::ReaderValueBase* { return value.get(); },
        value_);
  }
#endif

 private:
  template <typename T>
  T read(TTreeReaderValue<T>& value) {
    const T* address = value.Get();
    if (address == nullptr) no_entry();
    return *address;
  }
  [[noreturn]] void no_entry() const;

  TTreeReader* reader_;
  std::string branch_;
  std::variant<
      std::unique_ptr<TTreeReaderValue<Char_t>>, std::unique_ptr<TTreeReaderValue<UChar_t>>,
      std::unique_ptr<TTreeReaderValue<Short_t>>, std::unique_ptr<TTreeReaderValue<UShort_t>>,
      std::unique_ptr<TTreeReaderValue<Int_t>>, std::unique_ptr<TTreeReaderValue<UInt_t>>,
      std::unique_ptr<TTreeReaderValue<Long64_t>>, std::unique_ptr<TTreeReaderValue<ULong64_t>>,
      std::unique_ptr<TTreeReaderValue<Float_t>>, std::unique_ptr<TTreeReaderValue<Double_t>>,
      std::unique_ptr<TTreeReaderValue<Bool_t>>, std::unique_ptr<TTreeReaderValue<Long_t>>,
      std::unique_ptr<TTreeReaderValue<ULong_t>>>
      value_;
};

}  // namespace qel
