/*
 * Turns the facts of a chain into line-based text and back, and builds the record of a slice run
 * from the same lines. Each line is a keyword and space-separated fields, with any path or name
 * last, so that spaces in it need no escape; only newlines and backslashes do. Reading is strict:
 * a damaged or shortened record throws with its line number. The hashing class tells which bytes a
 * slice run read and wrote.
 */
#include "ChainRecord.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>

#include "Errors.h"
#include "FileReading.h"
#include "TextFields.h"

namespace qel {

namespace {

constexpr const char* kChainHead = "# qelefficiency chain 1";

// Both records embed these lines, so a change here must be matched in read_chain_record, which
// takes the fields of an input line in this order.
std::string chain_lines(const ChainFacts& chain) {
  std::string out = "tree " + escaped_record_path(chain.tree) + "\nentries " +
                    std::to_string(chain.entries) + "\n";
  for (const auto& input : chain.inputs)
    out += "input " + std::to_string(input.entries) + " " + std::to_string(input.size) + " " +
           std::to_string(input.mtime_ns) + " " + input.uuid + " " +
           escaped_record_path(input.path) + "\n";
  return out;
}

// The next space-separated word of `line` from `at`; empty at the end.
std::string_view next_word(std::string_view line, std::size_t& at) {
  // At the end of the line find gives npos and the word is empty, so a missing field reaches the
  // caller as an empty word. Two spaces in a row also give an empty word between them.
  const std::size_t space = line.find(' ', at);
  const std::string_view word =
      line.substr(at, space == std::string_view::npos ? space : space - at);
  at = space == std::string_view::npos ? line.size() : space + 1;
  return word;
}

template <typename T>
bool whole_number(std::string_view word, T& value) {
  // "0" passes but "007" does not. The test of result.ptr below refuses trailing characters, as in
  // "12x", and an overflowing number fails through result.ec.
  if (word.empty() || (word.size() > 1 && word[0] == '0')) return false;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

}  // namespace

const char* const kSliceRecordHead = "# qelefficiency slice 1";

std::string escaped_record_path(std::string_view path) {
  std::string out;
  for (const char c : path) {
    // The backslash itself must be escaped: otherwise a path holding a real backslash followed by
    // an n would come back with a newline in it.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool unescaped_record_path(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text has none and is
    // refused. On failure `out` keeps what was decoded so far.
    if (++i == text.size()) return false;
    if (text[i] == 'n') {
      out += '\n';
    } else if (text[i] == '\\') {
      out += '\\';
    } else {
      return false;
    }
  }
  return true;
}

std::string chain_record_text(const ChainFacts& chain) {
  return std::string(kChainHead) + "\n" + chain_lines(chain);
}

ChainFacts read_chain_record(const std::string& path) {
  std::string text;
  const auto read =
      file_reading::read_file_in_pieces(path, [&text](const char* data, std::size_t n) {
        text.append(data, n);
        // Stops taking text once 1 GiB is held. The stop is reported only after the loop below, so
        // a bad line in the part already taken is named first.
        return text.size() < (std::size_t{1} << 30);
      });
  if (read.end == file_reading::ReadEnd::kCannotOpen ||
      read.end == file_reading::ReadEnd::kReadError)
    throw Error(path + ": cannot read the chain record: " + std::strerror(read.error));
  // Every call throws, and the code after each call relies on it: no line is parsed further once
  // it is found bad.
  const auto bad = [&path](int line, const std::string& what) {
    throw Error(path + ":" + std::to_string(line) + ": " + what +
                "; save the chain again with qelefficiency --save-chain");
  };
  ChainFacts chain;
  bool has_tree = false, has_entries = false;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // A line counts only with its newline, so a record cut in the middle of its last line is
    // refused even if the remainder would parse.
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string::npos)
      bad(number + 1, "the last line does not end: a truncated record");
    const std::string_view line(text.data() + start, newline - start);
    start = newline + 1;
    ++number;
    if (number == 1) {
      if (line != kChainHead)
        bad(1, "not a chain record (its first line is not '" + std::string(kChainHead) + "')");
      continue;
    }
    std::size_t at = 0;
    const std::string_view key = next_word(line, at);
    // A second tree line, or one without a name, fails this condition and ends in the last branch
    // as an unknown line.
    if (key == "tree" && !has_tree && at < line.size()) {
      if (!unescaped_record_path(line.substr(at), chain.tree)) bad(number, "a malformed tree name");
      has_tree = true;
    } else if (key == "entries" && !has_entries) {
      if (!whole_number(line.substr(at), chain.entries)) bad(number, "a malformed entry count");
      has_entries = true;
    } else if (key == "input") {
      InputIdentity input;
      // The && keeps the fields in order, since each call moves `at`. "input 100 2048 17 abc
      // /d/run 1.root" gives 100 entries, size 2048, time 17, UUID "abc" and the path "/d/run
      // 1.root". After a bad number the UUID is taken from the wrong word, but the line is then
      // refused.
      const bool numbers = whole_number(next_word(line, at), input.entries) &&
                           whole_number(next_word(line, at), input.size) &&
                           whole_number(next_word(line, at), input.mtime_ns);
      input.uuid = std::string(next_word(line, at));
      if (!numbers || input.uuid.empty() || at >= line.size() ||
          !unescaped_record_path(line.substr(at), input.path))
        bad(number, "expected 'input ENTRIES SIZE MTIME_NS UUID PATH'");
      chain.inputs.push_back(std::move(input));
    } else {
      bad(number, "a line that is not one of a chain record");
    }
  }
  if (read.end == file_reading::ReadEnd::kStopped) bad(number, "a record far too long");
  if (number == 0) bad(1, "an empty file, not a chain record");
  if (!has_tree || !has_entries || chain.inputs.empty())
    bad(number, "the record lacks its tree, entries or input lines: a truncated record");
  // Catches a record cut between lines: with "entries 150" and inputs of 100 and 50, losing the
  // last line leaves a sum of 100.
  std::uint64_t sum = 0;
  for (const auto& input : chain.inputs) sum += input.entries;
  if (sum != chain.entries)
    bad(number, "the inputs' entries add up to " + std::to_string(sum) + ", not " +
                    std::to_string(chain.entries));
  return chain;
}

void check_input_unchanged(const InputIdentity& then, const InputIdentity& now,
                           const std::string& record_path) {
  std::string what;
  // Only the first difference found is reported. The paths are not compared, so the caller must
  // pair each saved input with its present one.
  if (then.size != now.size) {
    what = "size " + std::to_string(then.size) + " then, " + std::to_string(now.size) + " now";
  } else if (then.mtime_ns != now.mtime_ns) {
    what = "modified at " + std::to_string(then.mtime_ns) + " ns then, " +
           std::to_string(now.mtime_ns) + " ns now";
  } else if (then.uuid != now.uuid) {
    what = "UUID " + then.uuid + " then, " + now.uuid + " now";
  } else if (then.entries != now.entries) {
    what = std::to_string(then.entries) + " entries then, " + std::to_string(now.entries) + " now";
  } else {
    return;
  }
  throw Error(now.path + ": changed since the chain was saved in " + record_path + " (" + what +
              "); save the chain again and rerun every slice");
}

std::string slice_record_text(const ChainFacts& chain, const SliceFacts& slice,
                              std::string_view results) {
  std::string out = std::string(kSliceRecordHead) + "\n" + chain_lines(chain);
  out += "definitions " + slice.definitions_hash + " " +
         escaped_record_path(slice.definitions_path) + "\n";
  if (slice.detectors_hash.empty()) {
    // "none" cannot be mistaken for a hash, which has 16 hex digits.
    out += "detectors none\n";
  } else {
    out += "detectors " + slice.detectors_hash + " " + escaped_record_path(slice.detectors_path) +
           "\n";
  }
  out += "histograms " + escaped_record_path(slice.histograms) + "\n";
  if (slice.flange != "Flange") out += "flange " + escaped_record_path(slice.flange) + "\n";
  if (!slice.crystal.empty()) out += "crystal " + escaped_record_path(slice.crystal) + "\n";
  out += "results " + xxh64_hex(results) + "\n";
  out += "range " + std::to_string(slice.first) + " " + std::to_string(slice.end) + "\n";
  return out + slice.sums;
}

std::string slice_record_path(std::string_view results_path) {
  return std::string(results_path) + ".slice";
}

Xxh64::Xxh64() : state_(XXH64_createState()) {
  // The new state has no defined content until the reset, which must come before the first add; 0
  // is the seed.
  if (state_ == nullptr || XXH64_reset(static_cast<XXH64_state_t*>(state_), 0) != XXH_OK)
    throw std::bad_alloc();
}

Xxh64::~Xxh64() {
  XXH64_freeState(static_cast<XXH64_state_t*>(state_));
}

void Xxh64::add(const char* data, std::size_t size) {
  XXH64_update(static_cast<XXH64_state_t*>(state_), data, size);
}

std::string Xxh64::hex() const {
  // Taking the digest leaves the state as it was, so more bytes may be added afterwards.
  const unsigned long long hash = XXH64_digest(static_cast<XXH64_state_t*>(state_));
  char text[17];
  static const char kHex[] = "0123456789abcdef";
  // Takes four bits at a time from the top: i = 0 shifts by 60, i = 15 by 0. Leading zeros stay,
  // so a hash of 31 gives fourteen zeros and "1f".
  for (int i = 0; i < 16; ++i) text[i] = kHex[(hash >> (60 - 4 * i)) & 0xf];
  text[16] = '\0';
  return text;
}

std::string xxh64_hex(std::string_view bytes) {
  Xxh64 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

void check_recorded_file(const std::string& path, const std::string& what) {
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes, while a path that does not
  // exist is refused with the same message.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    throw Error(path + ": a slice run (--first, --limit) records the bytes of its " + what +
                " in the slice record: give a regular file");
}

}  // namespace qel
