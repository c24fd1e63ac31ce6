#pragma once

#include <cstdint>

class TTreeReader;

namespace qel {

// Throws qel::Error when the reader's last read failed for another reason than
// reaching the end of the chain: the loop would otherwise end early on a bad
// file and the results would silently leave out its entries. `next_entry` is
// the entry the loop was reading (its first entry plus the entries it
// treated): counted by the caller, since what GetCurrentEntry() answers after
// a failed read differs between readers (ROOT's is the entry that failed).
void check_reading_finished(const TTreeReader& reader, std::uint64_t next_entry);
// The same where the count is not known: the message names no entry.
void check_reading_finished(const TTreeReader& reader);

// Throws qel::Error unless the pass, which started at entry `first_entry` and
// announced `announced` entries, treated exactly that many. A reader that
// ends early with an end-of-chain status (a chain whose total is wrong, a
// file that holds fewer entries than counted) would otherwise pass for a
// complete run.
void check_entries_treated(const TTreeReader& reader, std::uint64_t first_entry,
                           std::uint64_t treated, std::uint64_t announced);

}  // namespace qel
