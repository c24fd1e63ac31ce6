#include "TTreeReader.h"

#include <algorithm>

#include "TChain.h"
#include "qel_root_subset/ChainCursor.h"
#include "qel_root_subset/ReaderValueBase.h"

using qel_root_subset::ReaderValueBase;

TTreeReader::TTreeReader(TTree* tree) : chain_(dynamic_cast<TChain*>(tree)) {
  if (chain_ != nullptr) cursor_ = std::make_unique<qel_root_subset::ChainCursor>(*chain_);
}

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
}

void TTreeReader::ResolveValues() {
  values_ok_ = true;
  const auto& branches = cursor_->branches();
  auto& slots = cursor_->slots();
  for (ReaderValueBase* value : values_) {
    value->address_ = nullptr;
    for (std::size_t i = 0; i < branches.size(); ++i) {
      if (branches[i].name == value->branch_) {
        if (branches[i].type == value->type_) {
          value->address_ = qel_root_subset::slot_address(slots[i], branches[i].type);
        }
        break;
      }
    }
    if (value->address_ == nullptr) values_ok_ = false;
  }
  values_resolved_ = true;
}

TTreeReader::EEntryStatus TTreeReader::SetEntriesRange(Long64_t beginEntry, Long64_t endEntry) {
  if (chain_ == nullptr) return kEntryNoTree;
  if (beginEntry < 0 || beginEntry >= cursor_->total_entries()) return kEntryNotFound;
  end_entry_ = endEntry > beginEntry ? endEntry : -1;
  current_entry_ = beginEntry - 1;
  return kEntryValid;
}

TTreeReader::EEntryStatus TTreeReader::SetEntryBase(Long64_t entry, Bool_t local) {
  if (chain_ == nullptr) return status_ = kEntryNoTree;
  if (local) entry += cursor_->file_begin();
  if (end_entry_ >= 0 && entry >= end_entry_) return status_ = kEntryBeyondEnd;
  // Reported if a file of the chain throws on the way.
  status_ = kEntryChainFileError;
  Int_t file = -1;
  Long64_t local_entry = 0;
  if (entry < 0 || !cursor_->locate(entry, file, local_entry)) return status_ = kEntryNotFound;
  if (cursor_->enter(file) || !values_resolved_) ResolveValues();
  if (!values_ok_) return status_ = kEntryBadReader;
  cursor_->read(local_entry);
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
