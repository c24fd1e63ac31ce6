#pragma once

#include <TTreeReader.h>

namespace testing_support {

// Whether a reader's last status says it stopped at the end of its chain:
// kEntryBeyondEnd from ROOT 6.26 on, kEntryNotFound from older ROOT versions and
// from the bundled reader. Any other status is an entry that could not be read.
inline bool at_end_of_chain(TTreeReader::EEntryStatus status) {
  return status == TTreeReader::kEntryBeyondEnd || status == TTreeReader::kEntryNotFound;
}

}  // namespace testing_support
