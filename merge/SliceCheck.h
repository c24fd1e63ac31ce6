#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SliceRecord.h"

namespace qel {

// What the slice records beside a set of parts say about merging them.
struct SliceCoverage {
  bool recorded = false;  // some part has a record
  // The head of the records (chain, definitions, detectors, histograms) with
  // the ranges the parts cover; its results hash is left to the writer.
  std::optional<SliceRecord> record;
  std::vector<EntryRange> missing;      // entries of the chain in no part
  std::vector<std::string> unrecorded;  // parts without a record (allowed incomplete)
  std::string warning;                  // one line, empty when the set covers the chain once

  bool complete() const { return missing.empty() && unrecorded.empty(); }
};

// The identity of a part's file when its record was checked, so that a part
// replaced before it is read is found.
struct PartIdentity {
  std::string path;
  unsigned long long device = 0, inode = 0, size = 0;
  long long mtime_ns = 0;
};

// Checks the records `<part>.slice` beside `parts`: none at all (independent
// runs, merged as they are), or one beside every part (without
// `allow_incomplete`), each describing its part's bytes, all of one chain,
// definitions, detectors and histograms, their ranges disjoint and covering the
// chain (gaps only with `allow_incomplete`). Throws qel::Error naming the
// files. `identities` gets each part's identity as hashed.
SliceCoverage check_slice_records(const std::vector<std::string>& parts, bool allow_incomplete,
                                  std::vector<PartIdentity>& identities);

// Throws when a part is no longer the file whose hash was checked.
void check_unchanged(const std::vector<PartIdentity>& identities);

// "entries 1000 to 1999 and 3000 to 3999" (inclusive numbers).
std::string ranges_text(const std::vector<EntryRange>& ranges);

}  // namespace qel
