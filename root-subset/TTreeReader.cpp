#include "TTreeReader.h"

#include <algorithm>

#include "TChain.h"
#include "qel_root_subset/ReaderValueBase.h"
#include "qel_root_subset/TreeSource.h"
#include "qel_root_subset/WorkerPool.h"

using qel_root_subset::ReaderValueBase;

TTreeReader::TTreeReader(TTree* tree) : chain_(dynamic_cast<TChain*>(tree)) {}

TTreeReader::~TTreeReader() {
  for (ReaderValueBase* value : values_) {
    value->reader_ = nullptr;
    value->bound_ = nullptr;
    value->base_ = nullptr;
  }
}

void TTreeReader::Register(ReaderValueBase* value) {
  value->position_ = &position_;
  values_.push_back(value);
  values_resolved_ = false;
  fast_end_ = kNoBlock;
}

void TTreeReader::Unregister(ReaderValueBase* value) {
  values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
  values_resolved_ = false;  // a failed value may have gone
  fast_end_ = kNoBlock;
}

void TTreeReader::ResolveValues() {
  qel_root_subset::TreeSource& source = *chain_->CurrentSource();
  source.clear_bindings();
  values_ok_ = true;
  for (ReaderValueBase* value : values_) {
    value->bound_ = source.bind(value->branch_, value->type_);
    value->base_ = nullptr;
    if (value->bound_ == nullptr) values_ok_ = false;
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
  fast_end_ = kNoBlock;
  return beginEntry < chain_->GetEntries() ? kEntryValid : kEntryNotFound;
}

TTreeReader::EEntryStatus TTreeReader::SetEntryBase(Long64_t entry, Bool_t local) {
  fast_end_ = kNoBlock;
  if (chain_ == nullptr) return status_ = kEntryNoTree;
  if (local) entry += chain_->CurrentTreeOffset();
  EEntryStatus status = kEntryBeyondEnd;
  if (end_entry_ < 0 || entry < end_entry_) {
    try {
      status = LoadEntry(entry);
    } catch (...) {
      // The sink hears of the stop first; it may throw an error of its own
      // that came before this one.
      if (sink_ != nullptr) sink_->Interrupted();
      throw;
    }
  }
  status_ = status;
  if (status != kEntryValid && sink_ != nullptr) sink_->Interrupted();
  return status;
}

TTreeReader::EEntryStatus TTreeReader::LoadEntry(Long64_t entry) {
  // Reported if a file of the chain throws on the way.
  status_ = kEntryChainFileError;
  if (entry < 0) return kEntryNotFound;
  const Long64_t local_entry = chain_->LoadTree(entry);
  if (local_entry < 0) return kEntryNotFound;
  if (!values_resolved_ || resolved_load_ != chain_->LoadCount()) ResolveValues();
  if (!values_ok_) return kEntryDictionaryError;
  const bool blocked = chain_->CurrentSource()->read_block(local_entry, block_);
  current_entry_ = entry;
  EnterBlock(entry, blocked);
  return kEntryValid;
}

void TTreeReader::EnterBlock(Long64_t entry, bool blocked) {
  position_.loaded = entry;
  if (!blocked) {
    // One entry at a time, in the source's own copies.
    position_.first = entry;
    for (ReaderValueBase* value : values_) {
      value->base_ = static_cast<const unsigned char*>(value->bound_);
      value->stride_ = 0;
    }
    entered_.reset();
    return;
  }
  const Long64_t offset = chain_->CurrentTreeOffset();
  const Long64_t first = offset + block_.first;
  // A text file given fewer entries than its rows holds parsed rows beyond them.
  const Long64_t end = std::min(offset + block_.end, chain_->CurrentTreeEnd());
  position_.first = first;
  fast_end_ = end_entry_ >= 0 && end_entry_ < end ? end_entry_ : end;
  // The same block again (a jump back into it) is not handed on twice.
  if (entered_ && entered_->first == first && entered_->end == end &&
      entered_->keep == block_.keep) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values_[i]->base_ = block_.views[i].base;
      values_[i]->stride_ = block_.views[i].stride;
    }
    return;
  }
  auto block = std::make_shared<qel_root_subset::EntryBlock>();
  block->first = first;
  block->end = end;
  block->keep = block_.keep;
  block->columns.reserve(values_.size());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    values_[i]->base_ = block_.views[i].base;
    values_[i]->stride_ = block_.views[i].stride;
    block->columns.emplace_back(values_[i], block_.views[i]);
  }
  entered_ = block;
  if (sink_ != nullptr) sink_->Take(std::move(block));
}

unsigned TTreeReader::WorkerThreads() {
  return qel_root_subset::WorkerPool::shared().threads();
}

void TTreeReader::RunOnWorkers(std::function<void()> job) {
  auto& pool = qel_root_subset::WorkerPool::shared();
  pool.submit_quietly(std::move(job));
  pool.wake();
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
