#include "NumericBranchValue.h"

#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include "Errors.h"

namespace qel {

namespace {

template <typename T>
class TypedValue final : public NumericBranchValue {
 public:
  TypedValue(TTreeReader& reader, const std::string& branch)
      : branch_(branch), value_(reader, branch_.c_str()) {}

  double AsDouble() override { return static_cast<double>(get()); }
  bool IsNonZero() override { return get() != T{}; }

 private:
  T get() {
    const T* address = value_.Get();
    if (address == nullptr)
      throw Error("branch '" + branch_ + "' cannot be read: the reader stands on no entry");
    return *address;
  }

  std::string branch_;  // before value_, which is built from it
  TTreeReaderValue<T> value_;
};

template <typename T>
std::unique_ptr<NumericBranchValue> make(TTreeReader& reader, const std::string& branch) {
  return std::make_unique<TypedValue<T>>(reader, branch);
}

}  // namespace

std::unique_ptr<NumericBranchValue> NumericBranchValue::Create(TTreeReader& reader,
                                                               const std::string& branch,
                                                               NumericType type) {
  switch (type) {
    case NumericType::kChar:
      return make<Char_t>(reader, branch);
    case NumericType::kUChar:
      return make<UChar_t>(reader, branch);
    case NumericType::kShort:
      return make<Short_t>(reader, branch);
    case NumericType::kUShort:
      return make<UShort_t>(reader, branch);
    case NumericType::kInt:
      return make<Int_t>(reader, branch);
    case NumericType::kUInt:
      return make<UInt_t>(reader, branch);
    case NumericType::kLong64:
      return make<Long64_t>(reader, branch);
    case NumericType::kULong64:
      return make<ULong64_t>(reader, branch);
    case NumericType::kFloat:
      return make<Float_t>(reader, branch);
    case NumericType::kDouble:
      return make<Double_t>(reader, branch);
    case NumericType::kBool:
      return make<Bool_t>(reader, branch);
  }
  throw Error("branch '" + branch + "': no reader value for this type");
}

}  // namespace qel
