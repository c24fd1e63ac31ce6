#include "TTreeReader.h"

#include <algorithm>

#include "TChain.h"
#include "qel_root_subset/ReaderValueBase.h"
#include "qel_root_subset/TreeSource.h"

using qel_root_subset::ReaderValueBase;

TTreeReader::TTreeReader(TTree* tree) : chain_(dynamic_cast<TChain*>(tree)) {}

TTreeReader::~TTreeReader() {
  for (ReaderValueBase* value : values_) {
    value->reader_ = nullptr;
    value->address_ = nullptr;
  }
}

void TTreeReader::Register(ReaderValueBase* value) {
  values_.push_back(value);
  values_resolved_ = false;
}

void TTreeReader::Unregister(ReaderValueBase* value) {
  values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
  values_resolved_ = false;  // a failed value may have gone
}

void TTreeReader::ResolveValues() {
  qel_root_subset::TreeSource& source = *chain_->CurrentSource();
  source.clear_bindings();
  values_ok_ = true;
  for (ReaderValueBase* value : values_) {
    value->address_ = source.bind(value->branch_, value->type_);
    if (value->address_ == nullptr) values_ok_ = false;
  }
  values_resolved_ = true;
  resolved_load_ = chain_->LoadCount();
}

TTreeReader::EEntryStatus TTreeReader::SetEntriesRange(Long64_t beginEntry, Long64_t endEntry) {
  if (chain_ == nullptr) return kEntryNoTree;
  if (beginEntry < 0) return kEntryNotFound;
  // Set even when beginEntry is past the end, so that the next Next() fails
  // instead of starting over from entry 0.
  end_entry_ = endEntry > beginEntry ? endEntry : -1;
  current_entry_ = beginEntry - 1;
  return beginEntry < chain_->GetEntries() ? kEntryValid : kEntryNotFound;
}

TTreeReader::EEntryStatus TTreeReader::SetEntryBase(Long64_t entry, Bool_t local) {
  if (chain_ == nullptr) return status_ = kEntryNoTree;
  if (local) entry += chain_->CurrentTreeOffset();
  if (end_entry_ >= 0 && entry >= end_entry_) return status_ = kEntryBeyondEnd;
  // Reported if a file of the chain throws on the way.
  status_ = kEntryChainFileError;
  if (entry < 0) return status_ = kEntryNotFound;
  const Long64_t local_entry = chain_->LoadTree(entry);
  if (local_entry < 0) return status_ = kEntryNotFound;
  if (!values_resolved_ || resolved_load_ != chain_->LoadCount()) ResolveValues();
  if (!values_ok_) return status_ = kEntryDictionaryError;
  chain_->CurrentSource()->read(local_entry);
  current_entry_ = entry;
  return status_ = kEntryValid;
}

namespace qel_root_subset {

ReaderValueBase::ReaderValueBase(TTreeReader& reader, const char* branch, char type)
    : reader_(&reader), branch_(branch != nullptr ? branch : ""), type_(type) {
  reader.Register(this);
}

ReaderValueBase::~ReaderValueBase() {
  if (reader_ != nullptr) reader_->Unregister(this);
}

}  // namespace qel_root_subset
