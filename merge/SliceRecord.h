#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "ChainRecord.h"
#include "ResultsCsv.h"

namespace qel {

// One "input ENTRIES SIZE MTIME_NS UUID PATH" line of a chain record: a file of
// the chain, in chain order, with what identifies its content.
struct RecordedInput {
  std::uint64_t entries = 0;
  std::string size, mtime, uuid;  // as written: compared, never computed with
  std::string path;               // unescaped
  int line = 0;
};

// A half-open range [first, end) of chain entries.
struct EntryRange {
  std::uint64_t first = 0, end = 0;
};

// The slice record `<results file>.slice` that qelefficiency writes beside a
// part of a farm pass: which chain, definitions and detectors the part was
// counted with, which entries it counted, and the XXH64 of the part's bytes.
// Each fact keeps the line it was read from, for messages.
struct SliceRecord {
  std::string file;  // the record's path, as messages name it
  std::string tree;
  int tree_line = 0;
  std::uint64_t entries = 0;
  int entries_line = 0;
  std::vector<RecordedInput> inputs;
  std::string definitions_hash, definitions_path;
  int definitions_line = 0;
  std::string detectors_hash, detectors_path;  // "none" and empty without -D
  int detectors_line = 0;
  std::string histograms;
  int histograms_line = 0;
  // The flange and crystal settings; a record without their lines was counted
  // with the default ones (Flange; no crystal), and its line is then 0.
  std::string flange = "Flange", crystal;
  int flange_line = 0, crystal_line = 0;
  std::string results_hash;
  int results_line = 0;
  std::vector<EntryRange> ranges;  // sorted, disjoint
  // The exact sums of the part's weighted rows, by row (from 0), increasing;
  // none when no efficiency is weighted.
  std::vector<std::pair<std::size_t, WeightSums>> sums;
  // Whether the record carries the exact sums of x of its part's bins (its
  // "means exact" line; a record of an older run has none), and those sums
  // by row, increasing: a bin's row without them has zero sums.
  bool means = false;
  int means_line = 0;
  std::vector<std::pair<std::size_t, XSums>> x_sums;
};

// Reads a slice record; a line that is not one of its facts, a fact missing or
// given twice, a number that is not one, ranges out of order or past the
// chain's entries: qel::Error "<file>:<line>: <what>".
SliceRecord parse_slice_record(std::istream& in, const std::string& file);
SliceRecord read_slice_record(const std::string& path);

// The record's text, as parse_slice_record reads it.
std::string format_slice_record(const SliceRecord& record);

// The XXH64 (seed 0) of the file at `path`, read in pieces, as 16 lowercase
// hexadecimal digits (as xxh64_hex gives it of bytes in memory). Where a record
// lives (slice_record_path) and its writing are in ChainRecord.h.
std::string file_content_hash(const std::string& path);
// The same of the file's bytes with each "\r\n" taken as '\n': a part whose
// line ends were turned into CRLF on the way still matches its record.
std::string file_content_hash_lf(const std::string& path);

}  // namespace qel
