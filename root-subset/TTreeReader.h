#pragma once

#include <vector>

#include "Rtypes.h"
#include "TTree.h"

class TChain;
namespace qel_root_subset {
class ReaderValueBase;
}  // namespace qel_root_subset

// Reads the entries of a chain one at a time into its TTreeReaderValue objects.
// A value whose branch is missing, of another type, or not one value per entry
// fails its set-up when an entry is loaded: the status is then
// kEntryDictionaryError, as in ROOT 6.22 to 6.30.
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

  Bool_t Next() { return SetEntryBase(GetCurrentEntry() + 1, kFALSE) == kEntryValid; }
  EEntryStatus SetEntry(Long64_t entry) { return SetEntryBase(entry, kFALSE); }
  // The next Next() loads beginEntry; Next() stops before endEntry. An endEntry
  // not above beginEntry (or -1) sets no end.
  EEntryStatus SetEntriesRange(Long64_t beginEntry, Long64_t endEntry);
  EEntryStatus GetEntryStatus() const { return status_; }
  Long64_t GetCurrentEntry() const { return current_entry_; }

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

  TChain* chain_;
  std::vector<qel_root_subset::ReaderValueBase*> values_;
  bool values_resolved_ = false;
  unsigned long long resolved_load_ = 0;  // the chain's LoadCount() when resolved
  bool values_ok_ = false;
  Long64_t current_entry_ = -1;
  Long64_t end_entry_ = -1;  // -1: no end set
  EEntryStatus status_ = kEntryNotLoaded;
};
