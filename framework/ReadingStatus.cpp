/*
 * Turns an incomplete pass over the input into an Error, and returns silently otherwise. The
 * check_reading_finished overloads judge the reader's status alone, while check_entries_treated
 * judges the counts alone and gives the status only as a detail of its message for a short pass.
 * The two checks thus catch different failures.
 */
#include "ReadingStatus.h"

#include <TTreeReader.h>

#include <string>

#include "Errors.h"

namespace qel {

namespace {

bool reading_finished(const TTreeReader& reader) {
  switch (reader.GetEntryStatus()) {
    case TTreeReader::kEntryValid:      // the loop stopped at its count
    case TTreeReader::kEntryNotFound:   // past the last entry of the chain (ROOT before 6.26)
    case TTreeReader::kEntryBeyondEnd:  // past the last entry, or at the end of the range
      return true;
    // A status not listed above counts as a failure, so an unfamiliar one stops the run.
    default:
      return false;
  }
}

std::string status_of(const TTreeReader& reader) {
  return " (reader status " + std::to_string(static_cast<int>(reader.GetEntryStatus())) +
         "): the results would leave out entries; check the input files";
}

}  // namespace

void check_reading_finished(const TTreeReader& reader, std::uint64_t next_entry) {
  if (reading_finished(reader)) return;
  throw Error("reading the input stopped at entry " + std::to_string(next_entry) +
              status_of(reader));
}

void check_reading_finished(const TTreeReader& reader) {
  if (reading_finished(reader)) return;
  throw Error("reading the input stopped" + status_of(reader));
}

void check_entries_treated(const TTreeReader& reader, std::uint64_t first_entry,
                           std::uint64_t treated, std::uint64_t announced) {
  if (treated == announced) return;
  if (treated > announced)
    throw Error("the pass treated " + std::to_string(treated) + " entries, more than the " +
                std::to_string(announced) +
                " announced: the results are not written; check the input files");
  // The first entry not treated: a pass from entry 100 that treated 40 of 50 announced entries
  // covered 100 to 139 and stopped at 140.
  throw Error("reading the input stopped at entry " + std::to_string(first_entry + treated) +
              " after " + std::to_string(treated) + " of the " + std::to_string(announced) +
              " entries announced (reader status " +
              std::to_string(static_cast<int>(reader.GetEntryStatus())) +
              "): the results are not written; check the input files");
}

}  // namespace qel
