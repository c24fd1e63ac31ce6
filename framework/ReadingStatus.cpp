#include "ReadingStatus.h"

#include <TTreeReader.h>

#include <string>

#include "Errors.h"

namespace qel {

void check_reading_finished(const TTreeReader& reader) {
  switch (reader.GetEntryStatus()) {
    case TTreeReader::kEntryValid:      // the loop stopped at its count
    case TTreeReader::kEntryNotFound:   // past the last entry of the chain
    case TTreeReader::kEntryBeyondEnd:  // at the end of the entry range
      return;
    default:
      throw Error("reading the input stopped after entry " +
                  std::to_string(reader.GetCurrentEntry()) + " (reader status " +
                  std::to_string(static_cast<int>(reader.GetEntryStatus())) +
                  "): the results would leave out entries; check the input files");
  }
}

}  // namespace qel
