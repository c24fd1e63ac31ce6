/*
 * Binds a branch to a TTreeReaderValue of its own basic type, which is known only at run time. The
 * constructor makes that value once and stores it in the variant, whose active alternative then
 * tells the header's reads which type to convert from. Those reads call no_entry when the reader
 * gives no address, so a failed read becomes an exception that names the branch.
 */
#include "NumericBranchValue.h"

namespace qel {

namespace {

template <typename T>
std::unique_ptr<TTreeReaderValue<T>> make(TTreeReader& reader, const std::string& branch) {
  return std::make_unique<TTreeReaderValue<T>>(reader, branch.c_str());
}

}  // namespace

std::unique_ptr<NumericBranchValue> NumericBranchValue::Create(TTreeReader& reader,
                                                               const std::string& branch,
                                                               NumericType type) {
  return std::make_unique<NumericBranchValue>(reader, branch, type);
}

NumericBranchValue::NumericBranchValue(TTreeReader& reader, const std::string& branch,
                                       NumericType type)
    : reader_(&reader), branch_(branch) {
  // The type assigned in a case selects the alternative of value_. A new NumericType needs both a
  // case here and an alternative in the variant: without the case, value_ would stay a null
  // pointer of the first alternative, which the reads dereference.
  switch (type) {
    case NumericType::kChar:
      value_ = make<Char_t>(reader, branch);
      break;
    case NumericType::kUChar:
      value_ = make<UChar_t>(reader, branch);
      break;
    case NumericType::kShort:
      value_ = make<Short_t>(reader, branch);
      break;
    case NumericType::kUShort:
      value_ = make<UShort_t>(reader, branch);
      break;
    case NumericType::kInt:
      value_ = make<Int_t>(reader, branch);
      break;
    case NumericType::kUInt:
      value_ = make<UInt_t>(reader, branch);
      break;
    case NumericType::kLong64:
      value_ = make<Long64_t>(reader, branch);
      break;
    case NumericType::kULong64:
      value_ = make<ULong64_t>(reader, branch);
      break;
    case NumericType::kFloat:
      value_ = make<Float_t>(reader, branch);
      break;
    case NumericType::kDouble:
      value_ = make<Double_t>(reader, branch);
      break;
    case NumericType::kBool:
      value_ = make<Bool_t>(reader, branch);
      break;
    case NumericType::kLong:
      value_ = make<Long_t>(reader, branch);
      break;
    case NumericType::kULong:
      value_ = make<ULong_t>(reader, branch);
      break;
  }
}

// Both paths throw, as [[noreturn]] promises: read() dereferences the address right after this
// call.
void NumericBranchValue::no_entry() const {
  const Long64_t entry = reader_->GetCurrentEntry();
  if (entry < 0)
    throw UnreadableValue("branch '" + branch_ + "' cannot be read: the reader stands on no entry");
  throw UnreadableValue("branch '" + branch_ + "' cannot be read at entry " +
                        std::to_string(entry) +
                        " of the chain: its data are damaged or cannot be decompressed; "
                        "check the file");
}

}  // namespace qel
