#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "Rtypes.h"
#include "TTree.h"
#include "qel_root_subset/EntryBlock.h"
#include "qel_root_subset/ReaderValueBase.h"

class TChain;

// Reads the entries of a chain one at a time into its TTreeReaderValue objects.
// A value whose branch is missing, of another type, or not one value per entry
// fails its set-up when an entry is loaded: the status is then
// kEntryDictionaryError, as in ROOT 6.22 to 6.30.
//
// The sources hold their values in blocks of entries (a basket, a chunk of
// rows): Next() within a block only moves the entry number, and a value's
// address is worked out when it is asked for.
class TTreeReader {
 public:
  enum EEntryStatus {
    kEntryValid = 0,
    kEntryNotLoaded,
    kEntryNoTree,
    kEntryNotFound,
    kEntryChainSetupError,
    kEntryChainFileError,
    kEntryDictionaryError,
    kEntryBeyondEnd,
    kEntryBadReader,
    kEntryUnknownError
  };

  // `tree` must be a TChain; anything else reads as kEntryNoTree.
  explicit TTreeReader(TTree* tree);
  ~TTreeReader();
  TTreeReader(const TTreeReader&) = delete;
  TTreeReader& operator=(const TTreeReader&) = delete;

  Bool_t Next() {
    const Long64_t next = current_entry_ + 1;
    if (next < fast_end_) {
      current_entry_ = next;
      position_.loaded = next;
      return kTRUE;
    }
    return SetEntryBase(next, kFALSE) == kEntryValid;
  }
  EEntryStatus SetEntry(Long64_t entry) { return SetEntryBase(entry, kFALSE); }
  // The next Next() loads beginEntry; Next() stops before endEntry. An endEntry
  // not above beginEntry (or -1) sets no end.
  EEntryStatus SetEntriesRange(Long64_t beginEntry, Long64_t endEntry);
  EEntryStatus GetEntryStatus() const { return status_; }
  Long64_t GetCurrentEntry() const { return current_entry_; }

  // Not in ROOT: tells `sink` (null: no one) of every block of entries the
  // reader enters from now on, and of its stopping. The sink must outlive
  // its setting.
  void SetBlockSink(qel_root_subset::EntryBlockSink* sink) {
    sink_ = sink;
    entered_.reset();  // a new sink hears of the block the reader stands in too
  }
  // Not in ROOT: the threads that readers decompress and parse on (QEL_THREADS;
  // 0 when the reading runs on the caller's thread), and a job queued for
  // them, run at once on the caller's thread when there are none. A job must
  // not wait for another job.
  static unsigned WorkerThreads();
  static void RunOnWorkers(std::function<void()> job);

 protected:
  // Loads `entry`, counted over the whole chain, or within the current file
  // when `local` is true.
  EEntryStatus SetEntryBase(Long64_t entry, Bool_t local);

 private:
  friend class qel_root_subset::ReaderValueBase;

  void Register(qel_root_subset::ReaderValueBase* value);
  void Unregister(qel_root_subset::ReaderValueBase* value);
  // Points every value at its branch's value in the chain's current tree.
  void ResolveValues();
  // SetEntryBase() past the checks of the range: loads `entry`.
  EEntryStatus LoadEntry(Long64_t entry);
  // Points the values into the block just read from the current tree, or at
  // their per-entry copies when the source holds no blocks.
  void EnterBlock(Long64_t entry, bool blocked);

  static constexpr Long64_t kNoBlock = std::numeric_limits<Long64_t>::min();

  TChain* chain_;
  std::vector<qel_root_subset::ReaderValueBase*> values_;
  bool values_resolved_ = false;
  unsigned long long resolved_load_ = 0;  // the chain's LoadCount() when resolved
  bool values_ok_ = false;
  Long64_t current_entry_ = -1;
  Long64_t end_entry_ = -1;  // -1: no end set
  EEntryStatus status_ = kEntryNotLoaded;
  // Next() moves on by itself below this entry: the block's end, or the
  // range's; kNoBlock while the next entry needs a load.
  Long64_t fast_end_ = kNoBlock;
  qel_root_subset::BlockPosition position_;
  qel_root_subset::ColumnBlock block_;  // refilled by each load
  std::shared_ptr<const qel_root_subset::EntryBlock> entered_;
  qel_root_subset::EntryBlockSink* sink_ = nullptr;
};
