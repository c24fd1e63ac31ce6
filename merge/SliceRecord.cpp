/*
 * Reads and writes the text record kept beside a results part, and computes the content hashes
 * that tie the two together. The parser takes one keyword line at a time and checks its values
 * through a LineReader, which puts file and line in front of each message. What depends on the
 * whole record waits until the last line: required lines, the sum of the inputs' entries, and
 * ranges inside the chain. The formatter writes the lines in an order the parser accepts, so the
 * two must change together.
 */
#include "SliceRecord.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "ChainRecord.h"
#include "Errors.h"
#include "PartLines.h"

namespace qel {

namespace {

// A record holds a line per input file; a longer line is not a record.
constexpr std::size_t kMaxLine = 1 << 16;

class LineReader {
 public:
  LineReader(const std::string& file, int line)
      : where_(file + ":" + std::to_string(line) + ": ") {}
  [[noreturn]] void fail(const std::string& what) const { throw Error(where_ + what); }

  // Accepts only the form std::to_string would write. "007" parses as 7 but differs from "7" and
  // is refused, as are signs, trailing characters and numbers beyond 64 bits.
  std::uint64_t count(const std::string& what, const std::string& text) const {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end ||
        std::to_string(value) != text)
      fail(what + " '" + text + "' is not a whole number of entries");
    return value;
  }

  // Uppercase digits are refused because hashes are compared as text.
  std::string hash(const std::string& what, const std::string& text) const {
    bool ok = text.size() == 16;
    for (const char c : text) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!ok) fail(what + " '" + text + "' is not 16 lowercase hexadecimal digits (XXH64)");
    return text;
  }

  // The path written with "\n" and "\\" for a newline and a backslash.
  std::string path(const std::string& text) const {
    std::string out;
    if (!unescaped_record_path(text, out))
      fail("the path '" + text + "' has a '\\' that is neither '\\n' nor '\\\\'");
    if (out.empty()) fail("the path is empty");
    return out;
  }

 private:
  std::string where_;
};

// The first `count` space-separated words of `text`, then the rest of the line.
std::vector<std::string> words(const std::string& text, std::size_t count) {
  // Gives `count` + 1 elements when the text has enough of them: "12 34 /a b" with a count of 2
  // becomes "12", "34" and "/a b", so a path at the end of a line keeps its spaces. Two spaces in
  // a row yield an empty word.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (out.size() < count) {
    const std::size_t space = text.find(' ', start);
    if (space == std::string::npos) {
      // The text ran out early. Callers notice the missing value by the smaller size of the
      // result.
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, space - start));
    start = space + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

// An empty range (a slice past the end of the chain) counts nothing and may
// start anywhere; a range that counts entries lies inside the chain.
void check_range(const LineReader& at, const EntryRange& range, std::uint64_t entries) {
  // The end is exclusive, so a range ending exactly at the number of entries is still inside.
  if (range.first < range.end && range.end > entries)
    at.fail("range " + std::to_string(range.first) + " " + std::to_string(range.end) +
            " runs past the chain's " + std::to_string(entries) + " entries");
}

}  // namespace

// Lines may come in any order, except that 'xsums' needs 'means' before it and that ranges and
// rows must increase. The `*_line` fields serve twice: 0 means not yet seen, and another value is
// the line that later messages cite.
SliceRecord parse_slice_record(std::istream& in, const std::string& file) {
  SliceRecord r;
  r.file = file;
  std::vector<int> range_lines;
  std::string line;
  int number = 0;
  bool ended = true;
  // `number` is the last line already read, so a failure while reading is reported for the line
  // after it.
  const auto next = [&]() {
    return read_part_line(in, line, ended, kMaxLine, file + ":" + std::to_string(number + 1) + ": ",
                          "slice record");
  };
  if (!next() || line != kSliceRecordHead)
    LineReader(file, 1).fail(std::string("expected the first line '") + kSliceRecordHead +
                             "': not a slice record of qelefficiency");
  number = 1;
  while (next()) {
    ++number;
    const LineReader at(file, number);
    // A cut line could otherwise pass with a wrong value: "entries 1000" truncated to "entries 10"
    // is still a valid number.
    if (!ended) at.fail("the last line has no end of line: the record is truncated");
    // A line without a space is all key with an empty rest, which the branches below then refuse.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    // `seen` is the record's own line field, so this both rejects a second line of the same key
    // and stores where the first one was.
    const auto once = [&](int& seen) {
      if (seen != 0)
        at.fail("'" + key + "' is given again (first on line " + std::to_string(seen) + ")");
      seen = number;
    };
    // `count` is the number of single words before the last value, which takes the rest of the
    // line: fields(4) returns five strings.
    const auto fields = [&](std::size_t count) {
      auto w = words(rest, count);
      if (w.size() != count + 1 || rest.empty())
        at.fail("'" + key + "' needs " + std::to_string(count + 1) + " values: '" + line + "'");
      return w;
    };
    // A line of exact sums, "ROW SUM...": its row, after the previous line's
    // (`previous`; none for the first), and its sums into `targets`.
    const auto sums_line = [&](const std::vector<std::string>& w, const std::size_t* previous,
                               std::initializer_list<ExactSum*> targets) {
      // Rows must strictly increase within their kind of line, so a repeated row is refused as
      // well: 0, 3, 7 passes and 3, 3 does not.
      const std::uint64_t row = at.count("the row", w[0]);
      if (previous != nullptr && row <= *previous)
        at.fail("row " + w[0] + " does not follow row " + std::to_string(*previous) +
                ": the sums' rows increase");
      std::size_t i = 1;
      // w[0] is the row, so the sums start at index 1. The caller must ask `fields` for as many
      // words as it passes targets.
      for (ExactSum* target : targets) {
        const auto value = ExactSum::from_text(w[i]);
        if (!value) at.fail("'" + w[i] + "' is not an exact sum as qelefficiency writes it");
        *target = *value;
        ++i;
      }
      return static_cast<std::size_t>(row);
    };
    if (key == "tree") {
      once(r.tree_line);
      if (rest.empty()) at.fail("the tree name is empty");
      r.tree = rest;
    } else if (key == "entries") {
      once(r.entries_line);
      r.entries = at.count("entries", rest);
    } else if (key == "input") {
      // The order is entries, size, modification time, UUID and path. The path comes last because
      // it may contain spaces.
      const auto w = fields(4);
      RecordedInput input;
      input.entries = at.count("the input's entries", w[0]);
      // Called only for its check: the size is kept as text, the form in which records are
      // compared.
      at.count("the input's size", w[1]);
      if (w[2].empty() || w[3].empty()) at.fail("an empty value in '" + line + "'");
      input.size = w[1];
      input.mtime = w[2];
      input.uuid = w[3];
      input.path = at.path(w[4]);
      input.line = number;
      r.inputs.push_back(std::move(input));
    } else if (key == "definitions" || key == "detectors") {
      const bool definitions = key == "definitions";
      once(definitions ? r.definitions_line : r.detectors_line);
      // Only detectors may be "none", and then the line has no path. "definitions none" fails
      // below for want of a second value.
      if (!definitions && rest == "none") {
        r.detectors_hash = "none";
        continue;
      }
      const auto w = fields(1);
      (definitions ? r.definitions_hash : r.detectors_hash) = at.hash(key, w[0]);
      (definitions ? r.definitions_path : r.detectors_path) = at.path(w[1]);
    } else if (key == "histograms") {
      once(r.histograms_line);
      if (rest.empty()) at.fail("the histograms name is empty");
      r.histograms = rest;
    } else if (key == "flange" || key == "crystal") {
      // Both settings use the escaping of paths, so that a newline in one cannot break the record
      // into another line.
      const bool flange = key == "flange";
      once(flange ? r.flange_line : r.crystal_line);
      if (rest.empty()) at.fail("the " + key + " setting is empty");
      (flange ? r.flange : r.crystal) = at.path(rest);
    } else if (key == "results") {
      once(r.results_line);
      r.results_hash = at.hash("results", rest);
    } else if (key == "range") {
      // A third number stays in the second word ("6 7" in "range 5 6 7") and is refused there as
      // not a whole number.
      const auto w = words(rest, 1);
      if (w.size() != 2) at.fail("'range' needs 2 values, FIRST and END: '" + line + "'");
      const EntryRange range{at.count("the range's first entry", w[0]),
                             at.count("the range's end", w[1])};
      if (range.end < range.first) at.fail("range " + w[0] + " " + w[1] + " ends before it starts");
      // Touching ranges such as 0 10 and 10 20 pass. Empty ranges obey the order too: 50 50 after
      // 0 100 is refused.
      if (!r.ranges.empty() && range.first < r.ranges.back().end)
        at.fail("range " + w[0] + " " + w[1] +
                " starts before the previous range ends: ranges are sorted and disjoint");
      // Possible here only if the 'entries' line came earlier. The pass at the end covers ranges
      // read before it, and `range_lines` keeps their line numbers at the same index as
      // `r.ranges`.
      if (r.entries_line != 0) check_range(at, range, r.entries);
      range_lines.push_back(number);
      r.ranges.push_back(range);
    } else if (key == "sums") {
      WeightSums sums;
      const std::size_t row =
          sums_line(fields(4), r.sums.empty() ? nullptr : &r.sums.back().first,
                    {&sums.total, &sums.passed, &sums.total_sumw2, &sums.passed_sumw2});
      r.sums.emplace_back(row, std::move(sums));
    } else if (key == "means") {
      once(r.means_line);
      if (rest != "exact") at.fail("'means' is followed by 'exact', not '" + rest + "'");
      r.means = true;
    } else if (key == "xsums") {
      // The 'means' line announces these sums, so it has to come first. It may also stand without
      // any 'xsums' line after it.
      if (r.means_line == 0) at.fail("'xsums' before the line 'means exact'");
      XSums sums;
      const std::size_t row =
          sums_line(fields(2), r.x_sums.empty() ? nullptr : &r.x_sums.back().first,
                    {&sums.total, &sums.passed});
      r.x_sums.emplace_back(row, std::move(sums));
    } else {
      at.fail("unknown line '" + line + "': not a slice record of qelefficiency");
    }
  }
  // A missing line has no place of its own, so it is reported just past the last line read.
  const LineReader end(file, number + 1);
  // The lines 'flange', 'crystal', 'sums', 'means' and 'xsums' are optional and so are not listed.
  // 'input' and 'range' may repeat and are checked by their lists instead.
  for (const auto& [seen, key] : {std::pair<int, const char*>{r.tree_line, "tree"},
                                  {r.entries_line, "entries"},
                                  {r.definitions_line, "definitions"},
                                  {r.detectors_line, "detectors"},
                                  {r.histograms_line, "histograms"},
                                  {r.results_line, "results"}}) {
    if (seen == 0) end.fail(std::string("no '") + key + "' line: the record is incomplete");
  }
  if (r.inputs.empty()) end.fail("no 'input' line: the record is incomplete");
  if (r.ranges.empty()) end.fail("no 'range' line: the record is incomplete");
  std::uint64_t sum = 0;
  for (const auto& input : r.inputs) {
    // Comparing with what is left avoids overflow: `sum` never exceeds the chain's entries, so the
    // subtraction cannot wrap, while adding first could. With 100 entries and inputs of 60 and 50,
    // the second fails because 50 is more than the 40 left.
    if (input.entries > r.entries - sum)
      LineReader(file, input.line)
          .fail("the inputs hold more entries than the chain's " + std::to_string(r.entries) +
                " (line " + std::to_string(r.entries_line) + ")");
    sum += input.entries;
  }
  if (sum != r.entries)
    LineReader(file, r.entries_line)
        .fail("the chain's entries " + std::to_string(r.entries) + " are not the sum " +
              std::to_string(sum) + " of its inputs' entries");
  // Needed for ranges that stood before the 'entries' line, where the limit was not yet known.
  for (std::size_t i = 0; i < r.ranges.size(); ++i)
    check_range(LineReader(file, range_lines[i]), r.ranges[i], r.entries);
  return r;
}

SliceRecord read_slice_record(const std::string& path) {
  // A FIFO would wait for a writer without end; a record is a file beside its part.
  struct stat status;
  // A failing stat is passed over here, since opening the file below reports the error.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    throw Error(path + ": not a regular file: a slice record is a file beside its part");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open slice record: " + std::strerror(errno));
  return parse_slice_record(in, path);
}

// Checks nothing itself: a record without inputs or ranges, or with rows out of order, gives text
// the parser refuses. The tree and histograms names are written without escaping.
std::string format_slice_record(const SliceRecord& r) {
  std::string text = std::string(kSliceRecordHead) + "\n";
  text += "tree " + r.tree + "\n";
  text += "entries " + std::to_string(r.entries) + "\n";
  for (const auto& input : r.inputs)
    text += "input " + std::to_string(input.entries) + " " + input.size + " " + input.mtime + " " +
            input.uuid + " " + escaped_record_path(input.path) + "\n";
  text +=
      "definitions " + r.definitions_hash + " " + escaped_record_path(r.definitions_path) + "\n";
  text += r.detectors_hash == "none" ? std::string("detectors none\n")
                                     : "detectors " + r.detectors_hash + " " +
                                           escaped_record_path(r.detectors_path) + "\n";
  text += "histograms " + r.histograms + "\n";
  // The flange and crystal lines are left out at these values, and a reader takes a missing line
  // as the default.
  if (r.flange != "Flange") text += "flange " + escaped_record_path(r.flange) + "\n";
  if (!r.crystal.empty()) text += "crystal " + escaped_record_path(r.crystal) + "\n";
  text += "results " + r.results_hash + "\n";
  for (const auto& range : r.ranges)
    text += "range " + std::to_string(range.first) + " " + std::to_string(range.end) + "\n";
  for (const auto& [row, sums] : r.sums)
    text += "sums " + std::to_string(row) + " " + sums.total.text() + " " + sums.passed.text() +
            " " + sums.total_sumw2.text() + " " + sums.passed_sumw2.text() + "\n";
  // Must stay ahead of the 'xsums' lines, which the parser refuses before it.
  if (r.means) text += "means exact\n";
  for (const auto& [row, sums] : r.x_sums)
    text +=
        "xsums " + std::to_string(row) + " " + sums.total.text() + " " + sums.passed.text() + "\n";
  return text;
}

// Hashes the bytes as they are, in blocks of 64 KiB, so a large part is not held in memory.
std::string file_content_hash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open results file: " + std::strerror(errno));
  Xxh64 hash;
  std::string buffer(1 << 16, '\0');
  while (in) {
    // The last block is usually short and sets the stream's fail state, but gcount still tells how
    // many bytes arrived. That ends the loop after they are hashed, and only `bad` below marks a
    // real read error.
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    hash.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw Error(path + ": cannot read results file: " + std::strerror(errno));
  return hash.hex();
}

std::string file_content_hash_lf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open results file: " + std::strerror(errno));
  // The whole file is held in memory, so a "\r\n" pair cannot be split between two blocks.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Error(path + ": cannot read results file: " + std::strerror(errno));
  std::string lf;
  lf.reserve(bytes.size());
  // Drops a '\r' only directly before a '\n': "a\r\r\n" becomes "a\r\n", and a '\r' elsewhere or
  // at the end of the file is kept.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lf += bytes[i];
  return xxh64_hex(lf);
}

}  // namespace qel
