/*
 * Decides from the slice records beside a set of results parts whether the parts may be merged.
 * Parts are split by whether a record exists; each record is then parsed, tied to its part by
 * content hash and compared with the first record. The ranges of all records are sorted and swept
 * once, which finds overlaps and gaps and builds the joined ranges of the merged record. The
 * identities gathered on the way serve check_unchanged, which has to run after the parts are read
 * to notice a file replaced in between.
 */
#include "SliceCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "Errors.h"

namespace qel {

namespace {

std::string at(const SliceRecord& r, int line) {
  return r.file + ":" + std::to_string(line);
}

// Both records must hold the same value of a fact; the message names both.
void same(const SliceRecord& r, int line, const std::string& mine, const SliceRecord& first,
          int first_line, const std::string& theirs, const std::string& what,
          const std::string& meaning) {
  if (mine == theirs) return;
  throw Error(at(r, line) + ": " + what + " '" + mine + "' where " + at(first, first_line) +
              " has '" + theirs + "': " + meaning + "; merge the parts of one pass");
}

// Inputs are compared by position, so the same files chained in another order are refused. For
// definitions and detectors only the hashes count: their paths may differ between parts.
void check_same_pass(const SliceRecord& r, const SliceRecord& first) {
  const std::string chain = "the parts were counted over other chains";
  same(r, r.tree_line, r.tree, first, first.tree_line, first.tree, "tree", chain);
  same(r, r.entries_line, std::to_string(r.entries), first, first.entries_line,
       std::to_string(first.entries), "entries", chain);
  // This has to come before the loop, which indexes the first record's inputs with this record's
  // positions.
  if (r.inputs.size() != first.inputs.size())
    throw Error(r.file + ": " + std::to_string(r.inputs.size()) + " input files where " +
                first.file + " has " + std::to_string(first.inputs.size()) + ": " + chain +
                "; merge the parts of one pass");
  for (std::size_t i = 0; i < r.inputs.size(); ++i) {
    const RecordedInput& a = r.inputs[i];
    const RecordedInput& b = first.inputs[i];
    const std::string which = "input " + std::to_string(i + 1) + "'s ";
    same(r, a.line, a.path, first, b.line, b.path, which + "path", chain);
    same(r, a.line, std::to_string(a.entries), first, b.line, std::to_string(b.entries),
         which + "entries", chain);
    same(r, a.line, a.size, first, b.line, b.size, which + "size", chain);
    same(r, a.line, a.mtime, first, b.line, b.mtime, which + "modification time", chain);
    same(r, a.line, a.uuid, first, b.line, b.uuid, which + "UUID", chain);
  }
  same(r, r.definitions_line, r.definitions_hash, first, first.definitions_line,
       first.definitions_hash, "definitions hash",
       "the parts were counted with other efficiency definitions");
  same(r, r.detectors_line, r.detectors_hash, first, first.detectors_line, first.detectors_hash,
       "detectors hash", "the parts were counted with other detector lists");
  same(r, r.histograms_line, r.histograms, first, first.histograms_line, first.histograms,
       "histograms", "the parts were counted into another histogram set");
  // A setting left at its default has no line: the record itself is named.
  const auto where = [](const SliceRecord& record, int line) {
    return line == 0 ? record.file : at(record, line);
  };
  // The tuples hold references to the records' strings, and the last member is the text shown for
  // an empty setting: a part without a crystal line reads as "crystal none where ... has 'B'".
  for (const auto& [what, mine, line, theirs, first_line, none] :
       {std::tuple<const char*, const std::string&, int, const std::string&, int, const char*>{
            "flange", r.flange, r.flange_line, first.flange, first.flange_line, ""},
        {"crystal", r.crystal, r.crystal_line, first.crystal, first.crystal_line, "none"}}) {
    if (mine == theirs) continue;
    // A structured binding is captured by copy: C++17 lets no lambda name it.
    const auto shown = [unset = none](const std::string& setting) {
      return setting.empty() ? std::string(unset) : "'" + setting + "'";
    };
    throw Error(where(r, line) + ": " + what + " " + shown(mine) + " where " +
                where(first, first_line) + " has " + shown(theirs) +
                ": the parts were counted with other --" + what +
                " settings; merge the parts of one pass");
  }
}

// Uses stat, so for a symbolic link the identity is that of the file it leads to. The time is
// joined into one number of nanoseconds: 2 s and 5 ns give 2000000005.
PartIdentity identity_of(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    throw Error(path + ": cannot open results file: " + std::strerror(errno));
  PartIdentity id;
  id.path = path;
  id.device = status.st_dev;
  id.inode = status.st_ino;
  id.size = static_cast<unsigned long long>(status.st_size);
  id.mtime_ns =
      static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
  return id;
}

// A range that counts at least one entry, with the part it came from so that an overlap can name
// both files.
struct Covered {
  EntryRange range;
  std::string part;
};

}  // namespace

// Ranges are half-open inside the program and inclusive in the text: {0,2}, {5,6} and {8,10} give
// "entries 0 to 1, 5 and 8 to 9", and {5,6} alone gives "entry 5".
std::string ranges_text(const std::vector<EntryRange>& ranges) {
  std::string text =
      ranges.size() == 1 && ranges[0].end - ranges[0].first == 1 ? "entry " : "entries ";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) text += i + 1 == ranges.size() ? " and " : ", ";
    text += std::to_string(ranges[i].first);
    if (ranges[i].end - ranges[i].first > 1) text += " to " + std::to_string(ranges[i].end - 1);
  }
  return text;
}

SliceCoverage check_slice_records(const std::vector<std::string>& parts, bool allow_incomplete,
                                  std::vector<PartIdentity>& identities) {
  SliceCoverage coverage;
  std::vector<std::string> with, without;
  for (const auto& part : parts) {
    // lstat does not follow links, so a dangling link counts as a record and fails when it is
    // opened, instead of passing as a part without one.
    struct stat status;
    (lstat(slice_record_path(part).c_str(), &status) == 0 ? with : without).push_back(part);
  }
  // With no record at all, `record` stays unset and `identities` is left as it was.
  if (with.empty()) return coverage;
  coverage.recorded = true;
  if (!without.empty() && !allow_incomplete)
    throw Error(without.front() + ": no slice record " + slice_record_path(without.front()) +
                " beside it, while " + slice_record_path(with.front()) +
                " is beside its part: copy each part with its .slice file, or merge with "
                "--allow-incomplete (its entries are then not checked)");
  coverage.unrecorded = without;

  std::vector<SliceRecord> records;
  std::vector<Covered> covered;
  for (const auto& part : with) {
    SliceRecord r = read_slice_record(slice_record_path(part));
    // The identity is taken before the hash. In the other order, a file replaced between the two
    // steps would be stored with its new identity beside the old file's hash, and check_unchanged
    // would see no difference.
    identities.push_back(identity_of(part));
    // The second hash, with CRLF read as LF, is computed only when the plain one differs, so a
    // part whose line ends were converted in copying still matches its record.
    const std::string hash = file_content_hash(part);
    if (hash != r.results_hash && file_content_hash_lf(part) != r.results_hash)
      throw Error(at(r, r.results_line) + ": results " + r.results_hash + " is not the XXH64 " +
                  hash + " of " + part +
                  ": the record describes another file (stale, or only one of the pair "
                  "replaced); copy the part with its own record, or rerun its slice");
    // Comparing with the first record is enough: parts that each equal it equal one another.
    if (!records.empty()) check_same_pass(r, records.front());
    // Empty ranges are dropped because the sweep would misread them: {50,50} inside another part's
    // {0,100} would be reported as an overlap.
    for (const auto& range : r.ranges)
      if (range.first < range.end) covered.push_back({range, part});
    records.push_back(std::move(r));
  }

  std::sort(covered.begin(), covered.end(), [](const Covered& a, const Covered& b) {
    return std::tie(a.range.first, a.range.end) < std::tie(b.range.first, b.range.end);
  });
  // The first record supplies the head, which the checks above found equal in the others. Its
  // ranges are rebuilt by the sweep below.
  SliceRecord merged = records.front();
  merged.ranges.clear();
  merged.results_hash.clear();
  const Covered* reaching = nullptr;  // the range that reaches furthest so far
  for (const Covered& c : covered) {
    if (reaching != nullptr && c.range.first < reaching->range.end) {
      // The shared entries end where the shorter of the two ranges ends: {0,1000} and {900,1500}
      // share 900 to 999, while {0,1000} and {200,300} share 200 to 299.
      const EntryRange both{c.range.first, std::min(c.range.end, reaching->range.end)};
      throw Error(ranges_text({both}) + " are counted in both " + reaching->part + " and " +
                  c.part + ": the slices overlap; merge each slice once");
    }
    // With a chain of 5000 entries and ranges {0,1000}, {1000,2000} and {3000,4000}, touching
    // ranges join into {0,2000}, {3000,4000} stays apart, and {2000,3000} is missing. The tail
    // {4000,5000} is added after the loop.
    const std::uint64_t from = merged.ranges.empty() ? 0 : merged.ranges.back().end;
    if (c.range.first > from) coverage.missing.push_back({from, c.range.first});
    if (!merged.ranges.empty() && merged.ranges.back().end == c.range.first)
      merged.ranges.back().end = c.range.end;
    else
      merged.ranges.push_back(c.range);
    // An overlap has thrown by now, so this range starts at or after the previous end and reaches
    // further. The pointer stays valid because `covered` is not changed after the sort.
    reaching = &c;
  }
  const std::uint64_t reached = merged.ranges.empty() ? 0 : merged.ranges.back().end;
  if (reached < merged.entries) coverage.missing.push_back({reached, merged.entries});
  // A record needs at least one range line to be parsed again, so a merge that counted nothing
  // gets an empty range.
  if (merged.ranges.empty()) merged.ranges.push_back({0, 0});

  if (!coverage.missing.empty() && !allow_incomplete)
    throw Error(ranges_text(coverage.missing) + " of the chain's " +
                std::to_string(merged.entries) +
                " are in no part: a slice is missing; rerun it, or merge with "
                "--allow-incomplete");
  // Reached with gaps or unrecorded parts only under `allow_incomplete`. When some part has no
  // record, the missing entries may be in it, hence the narrower wording "in no part with a
  // record".
  if (!coverage.complete()) {
    std::string what;
    if (!coverage.missing.empty())
      what = ranges_text(coverage.missing) + " of the chain's " + std::to_string(merged.entries) +
             (coverage.unrecorded.empty() ? " are in no part" : " are in no part with a record");
    for (const auto& part : coverage.unrecorded)
      what += (what.empty() ? "" : "; ") + part + " has no slice record";
    coverage.warning = what;
  }
  coverage.record = std::move(merged);
  return coverage;
}

// A part that has since been removed also throws, from identity_of.
void check_unchanged(const std::vector<PartIdentity>& identities) {
  for (const auto& before : identities) {
    const PartIdentity now = identity_of(before.path);
    if (now.device != before.device || now.inode != before.inode || now.size != before.size ||
        now.mtime_ns != before.mtime_ns)
      throw Error(before.path +
                  ": changed since its slice record was checked; merge again once it is "
                  "written");
  }
}

}  // namespace qel
