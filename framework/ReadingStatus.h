#pragma once

class TTreeReader;

namespace qel {

// Throws qel::Error when the reader's last read failed for another reason than
// reaching the end of the chain: the loop would otherwise end early on a bad
// file and the results would silently leave out its entries.
void check_reading_finished(const TTreeReader& reader);

}  // namespace qel
