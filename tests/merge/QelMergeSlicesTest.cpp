// qelmerge on parts that carry slice records (<part>.slice): sets that cover
// the chain once merge to one run's results; a missing or doubled slice, a
// part without its record, a record of other bytes or of another pass are
// refused; --allow-incomplete merges a set with gaps and records what it holds.
// The records are written here, with hashes computed by libxxhash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FolderTest.h"
#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;
using testing_support::write_tree;

// Gives a hash in the form a record holds it: XXH64 with seed 0 as 16 lowercase hexadecimal
// digits, leading zeros kept.
std::string xxh64(const std::string& bytes) {
  // Room for 16 digits and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(XXH64(bytes.data(), bytes.size(), 0)));
  return text;
}

// `n` entries from `seed` on over both efficiencies' bins, under- and
// overflows, some passed, seen by flanges 3, 7 and none.
std::string tree_text(int n, int seed) {
  std::string text = testing_support::kSampleBranches;
  // The values depend on i alone, so files with adjoining seeds continue one sequence. For i = 1
  // the line is "32 1.300000 0 1 7": 37 - 5, 13 / 10.0, a fixed 0, 7 % 3 = 1 gives a 1, and an odd
  // number that is no multiple of 5 gives flange 7. The first column runs from -5 to 74, and the
  // fourth is 0 when i is a multiple of 3.
  for (int i = seed; i < seed + n; ++i)
    text += std::to_string((i * 37) % 80 - 5) + " " + std::to_string((i * 13) % 33 / 10.0) + " 0 " +
            std::to_string((i * 7) % 3 != 0 ? 1 : 0) + " " +
            std::to_string(i % 5 == 0 ? 0 : (i % 2 == 0 ? 3 : 7)) + "\n";
  return text;
}

// `line` with its word `index` (from 0) set to `value`.
std::string with_word(const std::string& line, std::size_t index, const std::string& value) {
  // Steps past `index` single spaces to the start of the word. A space must follow the word,
  // because for the last one find() gives npos and substr() throws. With index 1 and value X, "a b
  // c" becomes "a X c".
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = line.find(' ', start) + 1;
  return line.substr(0, start) + value + line.substr(line.find(' ', start));
}

// The facts of a slice record, as qelefficiency writes them.
struct Facts {
  std::string tree = "SimulatedTree";
  // The sum of the three files' 30, 20 and 25 entries, kept as text so that a case can put in
  // another value.
  std::string entries = "75";
  std::vector<std::string> inputs;  // the "input ..." lines, without "input "
  // Each is the rest of its line, normally a hash, a space and the file's name.
  std::string definitions, detectors;
  std::string histograms = "Efficiency";
  std::string results;  // empty: the hash of the part
  // First and end, with the end not included: {0, 25} stands for entries 0 to 24.
  std::vector<std::pair<int, int>> ranges;
};

// The order of the lines is fixed, and the line numbers in the expected messages rest on it: 2
// tree, 3 entries, 4 to 6 the three inputs, 7 definitions, 8 detectors, 9 histograms, 10 results,
// and the ranges from 11 on. The sums of x are not part of this text; record() appends them.
std::string record_text(const Facts& f) {
  std::string text = "# qelefficiency slice 1\ntree " + f.tree + "\nentries " + f.entries + "\n";
  for (const auto& input : f.inputs) text += "input " + input + "\n";
  text += "definitions " + f.definitions + "\ndetectors " + f.detectors + "\nhistograms " +
          f.histograms + "\nresults " + f.results + "\n";
  for (const auto& [first, end] : f.ranges)
    text += "range " + std::to_string(first) + " " + std::to_string(end) + "\n";
  return text;
}

// Gives each test a folder with a chain of three files, the result of one run over it, and four
// slices whose records the test has written itself. Tests then change records with facts() and
// record(), merge, and compare with whole.csv.
class QelMergeSlices : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    testing_support::write_varied_settings(dir_);
    const int sizes[] = {30, 20, 25};
    // Becomes 0, 30 and 50, so the three files together hold the entries i = 0 to 74 of one
    // sequence.
    int seed = 0;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "run" + std::to_string(i + 1) + ".root";
      write_tree(dir_, name, tree_text(sizes[i], seed));
      seed += sizes[i];
      struct stat s;
      ASSERT_EQ(stat((dir_.path() / name).c_str(), &s), 0);
      // An input line has five words: entries, size in bytes, modification time in nanoseconds,
      // UUID and path. The time and size are the real ones of the file. The UUIDs are made up and
      // the merges still succeed, so what counts is that the records agree with one another. The
      // LL keeps the product from overflowing a narrower type.
      inputs_.push_back(std::to_string(sizes[i]) + " " + std::to_string(s.st_size) + " " +
                        std::to_string(s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec) +
                        " 6a1f0c3e-0000-0000-0000-00000000000" + std::to_string(i) + " " + name);
    }
    // The reference for the merges that cover the chain: one run over the 75 entries.
    efficiency(0, -1, "whole.csv");
    // Three slices of 25 over the three files (30, 20, 25 entries), and one
    // that overlaps two of them.
    for (const auto& [part, first] : {std::pair<const char*, int>{"part0.csv", 0},
                                      {"part1.csv", 25},
                                      {"part2.csv", 50},
                                      {"partA.csv", 20}}) {
      // The part has to exist before its record is written, because record() hashes its bytes and
      // takes the sums of x from the record this run leaves. partA.csv holds entries 20 to 44, so
      // it shares 20 to 24 with part0.csv and 25 to 44 with part1.csv.
      efficiency(first, 25, part);
      record(part, facts(first, first + 25));
    }
  }

  // Counts `limit` entries of the chain from entry `first` on; the limit -1 is used for a run to
  // the end. A failed ASSERT leaves this method only, not the test that called it.
  void efficiency(int first, int limit, const std::string& output) const {
    const auto result =
        run(QELEFFICIENCY_PATH,
            {"-D", "exogam.txt", "-E", "eff.txt", "-I", "run1.root", "-I", "run2.root", "-I",
             "run3.root", "-F", std::to_string(first), "-L", std::to_string(limit), "-O", output});
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }

  Facts facts(int first, int end) const {
    Facts f;
    f.inputs = inputs_;
    // Hashed at the time of the call, so the facts match the settings files as they are then. The
    // results hash stays empty for record() to fill in.
    f.definitions = xxh64(read("eff.txt")) + " eff.txt";
    f.detectors = xxh64(read("exogam.txt")) + " exogam.txt";
    f.ranges = {{first, end}};
    return f;
  }

  // Writes the record of `part` (the hash of its bytes unless `f` gives one),
  // with the exact sums of x that qelefficiency's own record of it carries.
  void record(const std::string& part, Facts f) const {
    // `f` is a copy, so filling in the hash does not change the caller's facts. A case that sets
    // its own hash keeps it.
    if (f.results.empty()) f.results = xxh64(read(part));
    // Read before the write below replaces the file. This also keeps the sums when a record is
    // written a second time; without an earlier record the new one has none.
    const std::string written = exists(part + ".slice") ? read(part + ".slice") : "";
    const std::size_t sums = written.find("means exact\n");
    dir_.write(part + ".slice",
               record_text(f) + (sums == std::string::npos ? "" : written.substr(sums)));
  }

  std::string read(const std::string& name) const { return read_file(dir_.path() / name); }
  // The exact sums of x that the record `name` carries: its lines from "means exact" on.
  std::string sums_of_x(const std::string& name) const {
    const std::string record = read(name);
    const std::size_t at = record.find("means exact\n");
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // empty string returned below avoids a substr() from npos, which would throw.
    EXPECT_NE(at, std::string::npos) << record;
    return at == std::string::npos ? "" : record.substr(at);
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }

  ProgramResult merge(const std::string& output, const std::vector<std::string>& parts,
                      bool allow_incomplete = false) const {
    std::vector<std::string> args = {"-O", output};
    if (allow_incomplete) args.push_back("--allow-incomplete");
    args.insert(args.end(), parts.begin(), parts.end());
    return run(QELMERGE_PATH, args);
  }

  // The input lines in chain order, filled by SetUp, so inputs_[1] is the line of run2.root.
  std::vector<std::string> inputs_;
};

// Complete sets need no option, give no message and leave no record, whatever the order of the
// parts.
TEST_F(QelMergeSlices, SlicesThatCoverTheChainOnceMergeToOneRunWithoutARecord) {
  const std::vector<std::vector<std::string>> orders = {{"part0.csv", "part1.csv", "part2.csv"},
                                                        {"part2.csv", "part0.csv", "part1.csv"}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.front());
    // A record left by an earlier incomplete merge goes with the new file.
    dir_.write("merged.csv.slice", "stale\n");
    const auto result = merge("merged.csv", order);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(read("merged.csv"), read("whole.csv"));
    EXPECT_FALSE(exists("merged.csv.slice"));
  }
  // One slice over the whole chain is complete by itself.
  efficiency(0, 75, "all.csv");
  // Replaces the run's own record with the test's, whose single range 0 75 spans the chain.
  record("all.csv", facts(0, 75));
  const auto result = merge("merged.csv", {"all.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));
}

TEST_F(QelMergeSlices, PartsAndRecordsWithCrlfLineEndsMergeAsWritten) {
  // A part and its record copied through a system that ends lines with CRLF.
  const auto crlf = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // The record keeps the hash of the part's bytes with LF ends and is not hashed anew, so the
  // merge must accept the pair although the bytes of the part have changed. The other two parts
  // keep LF, which mixes both kinds in one set.
  for (const char* name : {"part1.csv", "part1.csv.slice"}) dir_.write(name, crlf(read(name)));
  const auto result = merge("merged.csv", {"part0.csv", "part1.csv", "part2.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));
}

// `edit` and `message` are functions because they need the files of the moment: the edit runs
// after the loop has written good records, the message after the merge, when it can hash parts and
// count lines.
struct SliceRefusal {
  const char* what;
  std::vector<std::string> parts;
  std::function<void()> edit;            // on the records; may be empty
  std::function<std::string()> message;  // after "qelmerge: "
};

TEST_F(QelMergeSlices, RefusesSetsThatDoNotCountTheChainOnceAndWritesNothing) {
  const std::vector<std::string> all = {"part0.csv", "part1.csv", "part2.csv"};
  // Makes an edit that writes the record of `part` again with one fact changed. The range and the
  // results hash stay right unless `change` touches them, so the refusal comes from that fact.
  const auto with = [this](const std::string& part, int first,
                           const std::function<void(Facts&)>& change) {
    // Copies the part's name and the change, which are gone by the time the loop calls the edit.
    return [=]() {
      Facts f = facts(first, first + 25);
      change(f);
      record(part, f);
    };
  };
  // Wraps a message that is known beforehand, for the cases that need no hash or size.
  const auto text = [](const std::string& message) { return [message]() { return message; }; };
  // Records give ranges with the end left out, messages name the last entry: the range 25 50 is
  // reported as entries 25 to 49. In the overlap case partA.csv clashes with two parts, and the
  // first clash, with part0.csv, is the one reported.
  const SliceRefusal cases[] = {
      {"a slice missing",
       {"part0.csv", "part2.csv"},
       nullptr,
       text("entries 25 to 49 of the chain's 75 are in no part: a slice is missing; rerun it, or "
            "merge with --allow-incomplete")},
      {"two slices missing, one an entry long",
       {"part0.csv", "part2.csv"},
       with("part2.csv", 50,
            [](Facts& f) {
              // Ends one short of the chain, so entry 74 is missing too and is named alone instead
              // of as "74 to 74".
              f.ranges = {{50, 74}};
            }),
       text("entries 25 to 49 and 74 of the chain's 75 are in no part: a slice is missing; rerun "
            "it, or merge with --allow-incomplete")},
      {"overlapping slices",
       {"part0.csv", "part1.csv", "part2.csv", "partA.csv"},
       nullptr,
       text("entries 20 to 24 are counted in both part0.csv and partA.csv: the slices overlap; "
            "merge each slice once")},
      {"a part without its record", all,
       [this]() { std::filesystem::remove(dir_.path() / "part1.csv.slice"); },
       text("part1.csv: no slice record part1.csv.slice beside it, while part0.csv.slice is "
            "beside its part: copy each part with its .slice file, or merge with "
            "--allow-incomplete (its entries are then not checked)")},
      {"a record of another part", all,
       [this]() {
         // The copied record is valid in itself but carries the hash of part2.csv. Without
         // overwrite_existing the copy would fail, because part1.csv has its record already.
         std::filesystem::copy_file(dir_.path() / "part2.csv.slice",
                                    dir_.path() / "part1.csv.slice",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       [this]() {
         return "part1.csv.slice:10: results " + xxh64(read("part2.csv")) + " is not the XXH64 " +
                xxh64(read("part1.csv")) +
                " of part1.csv: the record describes another file (stale, or only one of the "
                "pair replaced); copy the part with its own record, or rerun its slice";
       }},
      {"another tree", all, with("part2.csv", 50, [](Facts& f) { f.tree = "Other"; }),
       text("part2.csv.slice:2: tree 'Other' where part0.csv.slice:2 has 'SimulatedTree': the "
            "parts were counted over other chains; merge the parts of one pass")},
      {"an input of other size", all,
       with("part1.csv", 25,
            [](Facts& f) {
              // The first space follows the entry count, so "20 <size>" becomes "20 1<size>". The
              // entries still add up to 75, which leaves the size as the one difference.
              f.inputs[1].replace(f.inputs[1].find(' '), 1, " 1");  // the size gets a digit
            }),
       [this]() {
         // Position 3 is just past "20 ", where the size begins; it runs to the next space.
         const std::string size = inputs_[1].substr(3, inputs_[1].find(' ', 3) - 3);
         return "part1.csv.slice:5: input 2's size '1" + size + "' where part0.csv.slice:5 has '" +
                size + "': the parts were counted over other chains; merge the parts of one pass";
       }},
      {"an input of another content", all,
       with("part1.csv", 25, [](Facts& f) { f.inputs[2] = with_word(f.inputs[2], 3, "-"); }),
       text("part1.csv.slice:6: input 3's UUID '-' where part0.csv.slice:6 has "
            "'6a1f0c3e-0000-0000-0000-000000000002': the parts were counted over other chains; "
            "merge the parts of one pass")},
      {"another chain order", all,
       with("part2.csv", 50, [](Facts& f) { std::swap(f.inputs[0], f.inputs[1]); }),
       text("part2.csv.slice:4: input 1's path 'run2.root' where part0.csv.slice:4 has "
            "'run1.root': the parts were counted over other chains; merge the parts of one pass")},
      {"other definitions", all,
       with("part2.csv", 50, [](Facts& f) { f.definitions = "0123456789abcdef eff.txt"; }),
       [this]() {
         return "part2.csv.slice:7: definitions hash '0123456789abcdef' where part0.csv.slice:7 "
                "has '" +
                xxh64(read("eff.txt")) +
                "': the parts were counted with other efficiency definitions; merge the parts of "
                "one pass";
       }},
      {"other detectors", all, with("part1.csv", 25, [](Facts& f) { f.detectors = "none"; }),
       [this]() {
         return "part1.csv.slice:8: detectors hash 'none' where part0.csv.slice:8 has '" +
                xxh64(read("exogam.txt")) +
                "': the parts were counted with other detector lists; merge the parts of one "
                "pass";
       }},
      {"another histogram set", all,
       with("part1.csv", 25, [](Facts& f) { f.histograms = "Other"; }),
       text("part1.csv.slice:9: histograms 'Other' where part0.csv.slice:9 has 'Efficiency': the "
            "parts were counted into another histogram set; merge the parts of one pass")},
      {"a record that is not one", all,
       [this]() { dir_.write("part1.csv.slice", "name,flange\n"); },
       text("part1.csv.slice:1: expected the first line '# qelefficiency slice 1': not a slice "
            "record of qelefficiency")},
      {"an unknown line", all,
       with("part1.csv", 25, [](Facts& f) { f.histograms += "\nweight 2"; }),
       text("part1.csv.slice:10: unknown line 'weight 2': not a slice record of qelefficiency")},
      {"a malformed hash", all, with("part1.csv", 25, [](Facts& f) { f.results = "ABC"; }),
       text("part1.csv.slice:10: results 'ABC' is not 16 lowercase hexadecimal digits (XXH64)")},
      {"a range past the chain", all,
       with("part2.csv", 50,
            [](Facts& f) {
              // The chain's entries are 0 to 74, so 75 is the largest end a range may have.
              f.ranges = {{50, 76}};
            }),
       text("part2.csv.slice:11: range 50 76 runs past the chain's 75 entries")},
      {"ranges out of order", all,
       with("part2.csv", 50,
            [](Facts& f) {
              f.ranges = {{60, 75}, {50, 60}};
            }),
       text("part2.csv.slice:12: range 50 60 starts before the previous range ends: ranges are "
            "sorted and disjoint")},
      {"inputs that do not add up to the chain", all,
       with("part2.csv", 50, [](Facts& f) { f.entries = "76"; }),
       text("part2.csv.slice:3: the chain's entries 76 are not the sum 75 of its inputs' "
            "entries")},
      {"a record that is a folder", all,
       [this]() {
         // The file has to go first, because a folder cannot be created under the name of an
         // existing file.
         std::filesystem::remove(dir_.path() / "part1.csv.slice");
         std::filesystem::create_directory(dir_.path() / "part1.csv.slice");
       },
       text("part1.csv.slice: not a regular file: a slice record is a file beside its part")},
      {"a fact missing", all, with("part2.csv", 50, [](Facts& f) { f.ranges.clear(); }),
       [this]() {
         // Said at the record's end, after its sums of x.
         const std::string record = read("part2.csv.slice");
         // The error is placed one line past the last, and the number of lines depends on the sums
         // of x, so it is counted from the record on disk.
         const auto lines = std::count(record.begin(), record.end(), '\n');
         return "part2.csv.slice:" + std::to_string(lines + 1) +
                ": no 'range' line: the record is incomplete";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all because one case leaves a folder under this name, which record() could not read
    // or replace; a missing path is no error. As a result part1.csv's new record carries no sums
    // of x in these cases.
    std::filesystem::remove_all(dir_.path() / "part1.csv.slice");
    // The fifth character is the slice number: for part1.csv, '1' - '0' = 1 gives the range 25 to
    // 50. Writing the records again undoes the edits of the case before.
    for (const char* part : {"part0.csv", "part1.csv", "part2.csv"})
      record(part, facts(25 * (part[4] - '0'), 25 * (part[4] - '0') + 25));
    if (c.edit) c.edit();
    dir_.write("merged.csv", "earlier merge\n");
    // Compares names only, which shows files added or removed; the content of merged.csv is
    // checked on its own.
    const auto before = testing_support::file_names(dir_.path());
    const auto result = merge("merged.csv", c.parts);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qelmerge: " + c.message() + "\n");
    EXPECT_EQ(read("merged.csv"), "earlier merge\n");
    EXPECT_EQ(testing_support::file_names(dir_.path()), before);
  }
}

// Follows incomplete results through their whole use: merged with gaps, merged again with the
// missing slice, refused when a slice would count twice, and left without a record when one part's
// entries are unknown.
TEST_F(QelMergeSlices, AllowIncompleteMergesWithOneWarningAndARecordOfWhatIsHeld) {
  // Slices 0 and 1: the first 50 entries, as one run over them counts them.
  efficiency(0, 50, "first50.csv");
  // The parts are given in reverse, yet the record must list one joined range, 0 to 50.
  auto result = merge("merged.csv", {"part1.csv", "part0.csv"}, true);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "qelmerge: warning: entries 50 to 74 of the chain's 75 are in no part: merged.csv "
            "holds the other entries only, as its record says\n");
  EXPECT_EQ(read("merged.csv"), read("first50.csv"));
  Facts expected = facts(0, 50);
  // The hash is that of the merged file itself, which lets the file serve as a part in a later
  // merge.
  expected.results = xxh64(read("merged.csv"));
  // With the exact sums of x one run over the 50 entries records.
  EXPECT_EQ(read("merged.csv.slice"), record_text(expected) + sums_of_x("first50.csv.slice"));

  // The merged file merges with the missing slice into the whole chain, and
  // is refused with a slice it already holds.
  result = merge("final.csv", {"merged.csv", "part2.csv"});
  // The record's 0 to 50 and part2.csv's 50 to 75 close the chain, so --allow-incomplete is not
  // needed here.
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read("final.csv"), read("whole.csv"));
  EXPECT_FALSE(exists("final.csv.slice"));
  result = merge("final.csv", {"merged.csv", "part1.csv", "part2.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelmerge: entries 25 to 49 are counted in both merged.csv and part1.csv: the slices "
            "overlap; merge each slice once\n");

  // A gap inside the chain: the record lists both ranges held.
  result = merge("ends.csv", {"part0.csv", "part2.csv"}, true);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "qelmerge: warning: entries 25 to 49 of the chain's 75 are in no part: ends.csv "
            "holds the other entries only, as its record says\n");
  // Ranges that do not touch stay apart, in ascending order.
  expected.ranges = {{0, 25}, {50, 75}};
  expected.results = xxh64(read("ends.csv"));
  const std::string ends = read("ends.csv.slice");
  // Just the lines before the sums are compared, since the test makes no single run over these two
  // ranges that could supply the expected sums.
  EXPECT_EQ(ends.substr(0, ends.find("means exact\n")), record_text(expected));
  // The middle slice fills the gap between the two ranges of ends.csv, and the result must equal
  // one run's, means included.
  result = merge("final2.csv", {"part1.csv", "ends.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read("final2.csv"), read("whole.csv"));

  // Overlaps stay refused.
  result = merge("overlap.csv", {"part0.csv", "partA.csv"}, true);
  // --allow-incomplete permits gaps, not entries counted twice, and the refused merge must leave
  // neither a result nor a record.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(exists("overlap.csv"));
  EXPECT_FALSE(exists("overlap.csv.slice"));

  // A part whose record was lost: merged, said so, and the merged file gets
  // no record (what it holds is not known), an earlier one removed.
  std::filesystem::remove(dir_.path() / "part1.csv.slice");
  dir_.write("lost.csv.slice", "stale\n");
  result = merge("lost.csv", {"part0.csv", "part1.csv", "part2.csv"}, true);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Two warnings for one lost record: the chain cannot be checked for entries 25 to 49, and the
  // means cannot be formed because the sums of x were in that record. The merge succeeds all the
  // same.
  EXPECT_EQ(result.err,
            "qelmerge: warning: entries 25 to 49 of the chain's 75 are in no part with a record; "
            "part1.csv has "
            "no slice record: lost.csv holds the parts' entries without a record: what it holds "
            "cannot be checked against the chain\n"
            "qelmerge: warning: part1.csv carries no exact sums of x (no slice record beside it, "
            "or one written before records held them): the merged x_mean and x_mean_passed are "
            "left empty; run the parts as slices (--first, --limit) and copy their records to "
            "merge the means\n");
  // The counts of one run, the means left empty: no made-up mean.
  EXPECT_EQ(read("lost.csv"), testing_support::without_means(read("whole.csv")));
  EXPECT_FALSE(exists("lost.csv.slice"));
}

TEST_F(QelMergeSlices, DefinitionsAndRootOutputGoWithTheRecords) {
  // -E must be the file the pass was counted with, byte for byte.
  dir_.write("commented.txt", read("eff.txt") + "# the same definitions\n");
  // The added line in commented.txt changes the bytes but not the definitions, so the refusal
  // below shows that the hash is compared and not the meaning.
  dir_.write("merged.csv", "earlier merge\n");
  auto result = run(QELMERGE_PATH, {"-E", "commented.txt", "-O", "merged.csv", "part0.csv",
                                    "part1.csv", "part2.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "qelmerge: commented.txt: its XXH64 " + xxh64(read("commented.txt")) +
                            " is not the definitions hash " + xxh64(read("eff.txt")) +
                            " of part0.csv.slice:7: the parts were counted with other efficiency "
                            "definitions; give the -E file of the pass (eff.txt)\n");
  EXPECT_EQ(read("merged.csv"), "earlier merge\n");
  result = run(QELMERGE_PATH, {"-E", "eff.txt", "-O", "merged.csv", "--root-output", "merged.root",
                               "part0.csv", "part1.csv", "part2.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));
  // rfind() from position 0 can match at the start only, so this asks whether the file begins with
  // "root", the four bytes that open a ROOT file.
  EXPECT_EQ(read("merged.root").rfind("root", 0), 0u);

  // Merged incomplete, each output gets the record of its own bytes.
  result = run(QELMERGE_PATH, {"-E", "eff.txt", "-O", "half.csv", "--root-output", "half.root",
                               "--allow-incomplete", "part0.csv", "part1.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "qelmerge: warning: entries 50 to 74 of the chain's 75 are in no part: half.csv and "
            "half.root hold the other entries only, as their records say\n");
  // One run over the same 50 entries supplies the sums of x that both records must carry.
  efficiency(0, 50, "first50.csv");
  for (const char* output : {"half.csv", "half.root"}) {
    SCOPED_TRACE(output);
    Facts expected = facts(0, 50);
    // CSV and ROOT output differ in their bytes, so each record has its own hash while the ranges
    // and sums are the same.
    expected.results = xxh64(read(output));
    EXPECT_EQ(read(std::string(output) + ".slice"),
              record_text(expected) + sums_of_x("first50.csv.slice"));
  }
  // ... and a ROOT part so recorded merges with the rest.
  result = merge("final.csv", {"half.root", "part2.csv"});
  // half.root holds entries 0 to 49 by its record and part2.csv the rest, so a merged ROOT file
  // and a CSV slice make up the chain.
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read("final.csv"), read("whole.csv"));
}

// Here record() is not called, so the test covers what qelefficiency writes and qelmerge reads
// together, without the fixture's own idea of the format.
TEST_F(QelMergeSlices, RecordsThatSliceRunsWriteAreCheckedWhenMerged) {
  // The slice runs' own records, not the test's: CSV parts and a ROOT part.
  const std::string slice1 = "slice1.root";
  efficiency(0, 25, "slice0.csv");
  efficiency(25, 25, slice1);
  // Asks for entries 50 to 79 of a chain that ends at 74. The record has to end its range at 75,
  // since a range past the chain's entries is refused.
  efficiency(50, 30, "slice2.csv");  // past the end of the chain
  // Shows that the runs wrote their records, so the merges below do have something to check.
  ASSERT_TRUE(exists("slice0.csv.slice") && exists(slice1 + ".slice") &&
              exists("slice2.csv.slice"));
  auto result = merge("merged.csv", {"slice2.csv", "slice0.csv", slice1});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));

  result = merge("merged.csv", {"slice0.csv", "slice2.csv"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelmerge: entries 25 to 49 of the chain's 75 are in no part: a slice is missing; "
            "rerun it, or merge with --allow-incomplete\n");
  // The refused merge leaves the result of the complete merge before it in place.
  EXPECT_EQ(read("merged.csv"), read("whole.csv"));

  // A slice of another chain (the first two files only) does not fit in.
  const auto other =
      run(QELEFFICIENCY_PATH, {"-D", "exogam.txt", "-E", "eff.txt", "-I", "run1.root", "-I",
                               "run2.root", "-F", "25", "-L", "25", "-O", "other.csv"});
  // other.csv holds entries 25 to 49 of a chain of 30 + 20 = 50 entries. By its range it would
  // fill the gap between the other two slices, so the facts about the chain are what must give it
  // away.
  ASSERT_EQ(other.exit_status, 0) << other.err;
  result = merge("merged.csv", {"slice0.csv", "other.csv", "slice2.csv"});
  EXPECT_EQ(result.exit_status, 1);
  // Only the start of the message is compared, by rfind() at position 0; the entry count is the
  // first fact in the records that differs, ahead of the list of inputs.
  EXPECT_EQ(result.err.rfind("qelmerge: other.csv.slice:3: entries '50' where slice0.csv.slice:3 "
                             "has '75': the parts were counted over other chains",
                             0),
            0u)
      << result.err;
}

}  // namespace
