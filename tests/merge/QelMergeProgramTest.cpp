// The built qelmerge program on results files written by the built
// qelefficiency: merged slices against one run over the whole chain, CSV and
// ROOT parts and outputs, and every file it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

#include "Histogram1D.h"
#include "HistogramClasses.h"
#include "ObjectsFileWriter.h"
#include "StringSink.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/records/RootFile.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;
using testing_support::write_tree;

using testing_support::counted_tree;
// The line of branch names that opens a tree text. varied_tree appends rows below it in the order
// energy, theta, a constant 0, passed, flange, so a change of the branch list needs a change of
// that row too.
const char* const kHeader = testing_support::kSampleBranches;
const char* const kResultsHeader =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high";

// `n` entries from `seed` on, spread over every bin and the under- and overflow
// of both fixture efficiencies, some passed, seen by flanges 3, 7 and none.
std::string varied_tree(int n, int seed) {
  // A row depends on its index alone, not on `seed` or `n`. Trees made with (30, 0), (20, 30) and
  // (25, 50) therefore hold the same entries, end to end, as one tree made with (75, 0).
  std::string text = kHeader;
  for (int i = seed; i < seed + n; ++i) {
    // Runs over -5 to 74: i = 0 gives -5, i = 1 gives 32. Since 37 and 80 share no factor, 80
    // successive entries take 80 different energies. Against bins from 0 to 70, values below 0 are
    // underflow and those from 70 on are overflow.
    const int energy = (i * 37) % 80 - 5;
    // Runs over 0.0 to 3.2 in steps of 0.1, and repeats after 33 entries. The largest value, 3.2,
    // lies on the upper edge of the Angle bins, and so outside the half-open last bin.
    const double theta = (i * 13) % 33 / 10.0;
    // Zero exactly when i is a multiple of 3, so two of three successive entries pass: i = 0 gives
    // 0, i = 1 gives 7 % 3 = 1, i = 2 gives 14 % 3 = 2.
    const int passed = (i * 7) % 3 != 0 ? 1 : 0;
    // Multiples of 5 get 0, which stands for no flange. Of the rest, even indices get 3 and odd
    // ones 7: 10 gives 0, 4 gives 3, 9 gives 7. Both numbers have to be flanges listed in
    // exogam.txt.
    const int flange = i % 5 == 0 ? 0 : (i % 2 == 0 ? 3 : 7);
    text += std::to_string(energy) + " " + std::to_string(theta) + " 0 " + std::to_string(passed) +
            " " + std::to_string(flange) + "\n";
  }
  return text;
}

// Splits at newlines and drops them. A final newline adds no empty last line, so a text with one
// and a text without one give the same result. A caller that needs the difference has to work on
// the text itself, as cut_in_line does below.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Undoes lines_of for a text that ends in a newline. Each line gets one, the last included, so
// whatever with_field and line_range return is never cut inside a line.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// `text` with field `field` (from 0) of line `line` (from 1) set to `value`.
std::string with_field(const std::string& text, std::size_t line, std::size_t field,
                       const std::string& value) {
  // Both lookups use at(), so a line or field number outside the text throws and fails the test
  // instead of quietly editing nothing.
  auto lines = lines_of(text);
  std::vector<std::string> fields = testing_support::csv_fields(lines.at(line - 1));
  fields.at(field) = value;
  std::string out;
  // Fields are put back with bare commas and no quoting, so a value holding a comma would turn
  // into two fields.
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "," : "") + fields[i];
  // The unchecked index is enough here, because at() accepted the same line number above.
  lines[line - 1] = out;
  return joined(lines);
}

// Lines `first` to `last` (from 1, inclusive) of `text`.
std::string line_range(const std::string& text, std::size_t first, std::size_t last) {
  // Needs 1 <= first <= last <= the number of lines; the iterators are not checked. For example,
  // 12 to 16 takes offsets 11 up to but not including 16, which are five lines.
  const auto lines = lines_of(text);
  return joined(std::vector<std::string>(lines.begin() + static_cast<long>(first - 1),
                                         lines.begin() + static_cast<long>(last)));
}

// Replaces each occurrence, left to right. `from` must not be empty, since an empty text is found
// at every position and the loop would not end. A `from` that does not occur leaves the text as it
// was, and a refusal case built on it would then hold an intact file.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Runs the two built programs as child processes inside a temporary folder that belongs to one
// test, since gtest makes a new fixture object for each. Tests pass bare file names, which the
// programs resolve against that folder and quote in their messages. This is what lets the expected
// messages be written out in full.
class QelMergeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flanges 3 and 7 are the ones varied_tree assigns, so results have three blocks per
    // efficiency: the whole array, flange 3 and flange 7.
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
    // Seven bins of width 10 and four of width 0.8. Two efficiencies with different bin counts
    // make a merge step from one block layout to another inside a file.
    dir_.write("eff.txt",
               "Efficiency Eff Energy 7 0 70 FullEnergy\n"
               "Efficiency Angle Theta 4 0 3.2 FullEnergy\n");
  }

  ProgramResult run(const char* program, const std::vector<std::string>& args) const {
    RunOptions options;
    // The child's working directory, not the test's own. Checks made in this process therefore
    // have to spell out dir_.path() in front of a name.
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }

  // qelefficiency over `inputs` from entry `first`, at most `limit` entries, into `output`;
  // a whole run (0, -1) is given no --first or --limit, so that it writes no slice record.
  void efficiency(const std::vector<std::string>& inputs, const std::string& eff, int first,
                  int limit, const std::string& output) const {
    // The tests name `output` with .csv where they read the result as text and with .root where
    // they open it as a ROOT file.
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", eff, "-O", output};
    if (first != 0 || limit != -1)
      args.insert(args.end(), {"-F", std::to_string(first), "-L", std::to_string(limit)});
    // Each input gets its own -I, in the given order. That order fixes the numbering of entries
    // along the chain, which `first` counts in.
    for (const auto& input : inputs) args.insert(args.end(), {"-I", input});
    const auto result = run(QELEFFICIENCY_PATH, args);
    // ASSERT_EQ returns from this helper only, which is why it must be void. The calling test
    // records the failure and carries on.
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }

  // Names only. Comparing two listings shows a file left behind or removed, but not a changed one,
  // so the tests compare contents separately.
  std::vector<std::string> folder_contents() const {
    return testing_support::file_names(dir_.path());
  }

  TempDir dir_;
};

// The reference is a single run over the chain. The efficiency and error columns cannot be added
// up, so a merge equals it byte for byte only if those columns are worked out again from the
// summed counts.
TEST_F(QelMergeProgram, MergedSlicesEqualOneRunOverTheChainInAnyOrder) {
  // 75 entries in three files; slices of 17 cross the files' boundaries, and
  // the last slice, past the end of the chain, treats nothing.
  write_tree(dir_, "run1.root", varied_tree(30, 0));
  // The seed is the number of entries in the files before, which keeps the indices running on: 0
  // to 29, 30 to 49, then 50 to 74.
  write_tree(dir_, "run2.root", varied_tree(20, 30));
  write_tree(dir_, "run3.root", varied_tree(25, 50));
  const std::vector<std::string> chain = {"run1.root", "run2.root", "run3.root"};
  efficiency(chain, "eff.txt", 0, -1, "whole.csv");
  std::vector<std::string> parts;
  for (int slice = 0; slice < 6; ++slice) {
    parts.push_back("part" + std::to_string(slice) + ".csv");
    // Slice 1 holds entries 17 to 33: 13 from run1.root and 4 from run2.root. Slice 4 starts at 68
    // and finds 7 entries left, and slice 5 starts at 85, behind the last entry, 74.
    efficiency(chain, "eff.txt", slice * 17, 17, parts.back());
  }
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // Without rows for a flange the comparisons below would still pass, but would say nothing about
  // merging flange blocks.
  ASSERT_NE(whole.find("\nEff,3,"), std::string::npos) << "the fixture has per-flange rows";

  // The same six parts as given, reversed, and rotated by two, so the first file is part0, part5
  // or part2. Reversed, the merge starts from the slice that holds no entries.
  std::vector<std::vector<std::string>> orders = {parts, parts, parts};
  std::reverse(orders[1].begin(), orders[1].end());
  std::rotate(orders[2].begin(), orders[2].begin() + 2, orders[2].end());
  for (const auto& order : orders) {
    SCOPED_TRACE(order.front());
    std::vector<std::string> args = {"-O", "merged.csv"};
    args.insert(args.end(), order.begin(), order.end());
    const auto result = run(QELMERGE_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // Each order writes over the merged.csv of the one before, so this also covers replacing an
    // existing output.
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
  }

  // One file merges to itself (a slice of the chain: allowed incomplete).
  const auto result = run(QELMERGE_PATH, {"-O", "single.csv", "--allow-incomplete", "part1.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_.path() / "single.csv"), read_file(dir_.path() / "part1.csv"));
}

// One part holds 2^64 - 2 entries in a bin and the other holds 1, so the sum is 2^64 - 1, the
// largest value that fits. A sum taken in double would round to 2^64, so the exact last digits
// show that the counts are added as integers.
TEST_F(QelMergeProgram, AddsCountsUpToTheLargest64BitOne) {
  // The underflow and overflow rows are needed even when they are zero, because a block has to run
  // from -inf to inf. With no entries their last three fields stay empty.
  const std::string head = std::string(kResultsHeader) + "\nE,all,-inf,0,0,0,,,\n";
  const std::string tail = "E,all,10,inf,0,0,,,\n";
  dir_.write("a.csv", head + "E,all,0,10,18446744073709551614,0,0,0,1e-19\n" + tail);
  dir_.write("b.csv", head + "E,all,0,10,1,1,1,0.5,0\n" + tail);
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "a.csv", "b.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Index 2 is the third line, the bin [0, 10). rfind from position 0 that returns 0 means "starts
  // with". The text compared ends after the efficiency, 1 / (2^64 - 1), about 5.42e-20, so the two
  // errors are left out.
  EXPECT_EQ(lines_of(read_file(dir_.path() / "merged.csv"))
                .at(2)
                .rfind("E,all,0,10,18446744073709551615,1,5.421010862427522e-20,", 0),
            0u)
      << read_file(dir_.path() / "merged.csv");
}

// One file, or set of files, that must be refused, and the exact complaint. An empty string in
// `part` and no value differ: the first writes an empty part.csv, the second writes none.
struct RefusalCase {
  const char* what;
  std::optional<std::string> part;  // part.csv's contents; none: not written
  std::vector<std::string> files;   // merged after good.csv
  std::string message;              // all of standard error after "qelmerge: "
};

// good.csv is given first in each case, so it is the file the others are measured against. Each
// case must end with status 1 and one exact message, and leave the folder and an earlier output as
// they were.
TEST_F(QelMergeProgram, RefusesFilesThatDoNotAddUpAndWritesNothing) {
  write_tree(dir_, "run.root", counted_tree());
  // Three bins plus underflow and overflow make five rows a block. Three blocks and the header
  // make the 16 lines that the cases address by number.
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  // Also three bins, but 20 wide instead of 10. The file has as many rows as good.csv, so only the
  // edges can tell them apart.
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  // Lines 2-6: the whole array from underflow to overflow; 7-11 flange 3; 12-16 flange 7.
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  efficiency({"run.root"}, "wide.txt", 0, -1, "wide.csv");
  const std::string good = read_file(dir_.path() / "good.csv");
  // The cases below edit good.csv by line number, so its layout is pinned first. If the fixture
  // changed, this stops the test before the edits land on other rows.
  ASSERT_EQ(lines_of(good).size(), 16u);
  ASSERT_EQ(lines_of(good)[4], "Eff,all,20,30,10,5,0.5,0.1951821169914687,0.1951821169914687");
  // A folder with a results file's name can be named on the command line but not read as one.
  std::filesystem::create_directory(dir_.path() / "folder.csv");

  // Renames two columns and keeps nine of them, so only a comparison of the names can notice.
  const std::string other_header = replaced(good, "bin_low,bin_high", "low,high");
  const std::string cut_in_line = good.substr(0, good.size() - 5);
  const std::string extra_flange = good + replaced(line_range(good, 12, 16), "Eff,7,", "Eff,9,");
  const std::string other_flange =
      line_range(good, 1, 11) + replaced(line_range(good, 12, 16), "Eff,7,", "Eff,8,");
  const std::string no_underflow = line_range(good, 1, 6) + line_range(good, 8, 16);
  const RefusalCase cases[] = {
      {"missing file",
       std::nullopt,
       {"none.csv"},
       "none.csv: cannot open results file: No such file or directory"},
      {"folder",
       std::nullopt,
       {"folder.csv"},
       "folder.csv: cannot open results file: Is a directory"},
      {"empty file",
       "",
       {"part.csv"},
       std::string("part.csv:1: empty; expected the header '") + kResultsHeader + "'"},
      {"other header",
       other_header,
       {"part.csv"},
       std::string("part.csv:1: expected the header '") + kResultsHeader +
           "', found 'name,flange,low,high,total,passed,efficiency,error_low,error_high'"},
      {"binary file",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\n",
                   10),
       {"part.csv"},
       std::string("part.csv:1: expected the header '") + kResultsHeader +
           "', found '?ELF????"
           "?'"},
      {"header only",
       std::string(kResultsHeader) + "\n",
       {"part.csv"},
       "part.csv:2: no rows after the header: the file is truncated"},
      {"cut inside a line",
       cut_in_line,
       {"part.csv"},
       "part.csv:16: the last line has no end of line: the file is truncated"},
      {"cut inside a block",
       line_range(good, 1, 14),
       {"part.csv"},
       "part.csv:15: the file ends inside efficiency 'Eff', flange 7, after bin [10, 20) (no "
       "overflow row up to inf): truncated"},
      {"missing flange",
       line_range(good, 1, 11),
       {"part.csv"},
       "part.csv:12: the file ends where good.csv:12 goes on with efficiency 'Eff', flange 7, bin "
       "[-inf, 0): the files come from other efficiency definitions or flanges"},
      {"extra flange",
       extra_flange,
       {"part.csv"},
       "part.csv:17: efficiency 'Eff', flange 9, bin [-inf, 0) is not in good.csv, which ends "
       "before line 17: the files come from other efficiency definitions or flanges"},
      {"other flange",
       other_flange,
       {"part.csv"},
       "part.csv:12: flange 8 of efficiency 'Eff' where good.csv:12 has flange 7: the files list "
       "other flanges"},
      {"other definition",
       replaced(good, "\nEff,", "\nOther,"),
       {"part.csv"},
       "part.csv:2: efficiency 'Other' where good.csv:2 has 'Eff': the files come from other "
       "efficiency definitions"},
      {"other bins",
       std::nullopt,
       {"wide.csv"},
       "wide.csv:3: bin [0, 20) of efficiency 'Eff', flange all where good.csv:3 has bin [0, 10): "
       "the files have other bins"},
      {"missing field",
       replaced(good, "0.5,0.1951821169914687,0.1951821169914687\n", "0.5,0.1951821169914687\n"),
       {"part.csv"},
       "part.csv:5: expected 9 comma-separated fields, found 8: "
       "'Eff,all,20,30,10,5,0.5,0.1951821169914687'"},
      {"count not a number",
       with_field(good, 3, 4, "ten"),
       {"part.csv"},
       "part.csv:3: total 'ten' is not a whole number"},
      {"negative count",
       with_field(good, 3, 5, "-1"),
       {"part.csv"},
       "part.csv:3: passed '-1' is not a whole number"},
      {"count over 64 bits",
       with_field(good, 3, 4, "18446744073709551616"),
       {"part.csv"},
       "part.csv:3: total '18446744073709551616' does not fit in 64 bits"},
      {"count not as written",
       with_field(good, 3, 4, "010"),
       {"part.csv"},
       "part.csv:3: total '010' is not written as qelefficiency writes 10"},
      {"passed above total",
       with_field(good, 4, 5, "11"),
       {"part.csv"},
       "part.csv:4: passed 11 is above total 10"},
      {"efficiency not passed / total",
       with_field(good, 5, 6, "0.4"),
       {"part.csv"},
       "part.csv:5: efficiency '0.4' is not passed / total = 5 / 10 = 0.5"},
      {"error not a number",
       with_field(good, 5, 7, ""),
       {"part.csv"},
       "part.csv:5: error_low '' is not a number"},
      {"empty bin with efficiency",
       with_field(with_field(good, 2, 6, "0"), 2, 7, "0"),
       {"part.csv"},
       "part.csv:2: a bin without entries has efficiency fields '0,0,'; they must be empty"},
      {"gap between bins",
       with_field(good, 4, 2, "11"),
       {"part.csv"},
       "part.csv:4: bin [11, 20) of efficiency 'Eff', flange all does not follow the previous "
       "row's bin [0, 10)"},
      {"flange out of range",
       with_field(good, 7, 1, "19"),
       {"part.csv"},
       "part.csv:7: flange '19' is neither 'all' nor a flange from 1 to 18"},
      {"block without underflow",
       no_underflow,
       {"part.csv"},
       "part.csv:7: efficiency 'Eff', flange 3 starts with bin [0, 10); each efficiency and flange "
       "starts with the underflow, from -inf"},
      {"sum over 64 bits",
       with_field(good, 3, 4, "18446744073709551615"),
       {"part.csv"},
       "part.csv:3: total 18446744073709551615 of efficiency 'Eff', flange all, bin [0, 10) added "
       "to 10 overflows 64 bits"},
      {"same file twice",
       std::nullopt,
       {"./good.csv"},
       "./good.csv: given twice; each results file is added once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier output with known contents has to survive. Without it the test could not tell a
    // merge that leaves its output alone from one that empties it first.
    dir_.write("merged.csv", "earlier merge\n");
    if (c.part) dir_.write("part.csv", *c.part);
    // Taken after merged.csv and part.csv are in place, so a difference later on comes from the
    // merge program alone.
    const auto before = folder_contents();
    std::vector<std::string> args = {"-O", "merged.csv", "good.csv"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so a second message or a warning would fail the
    // case too.
    EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), "earlier merge\n");
    EXPECT_EQ(folder_contents(), before);
    // Keeps one case's part from reaching the next. Where no part was written, remove returns
    // false and does not throw.
    std::filesystem::remove(dir_.path() / "part.csv");
  }
}

// The part is a good one and only the output's folder is missing, so the failure comes from
// writing and not from reading.
TEST_F(QelMergeProgram, AnOutputThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  const auto before = folder_contents();
  const auto result = run(QELMERGE_PATH, {"-O", "nofolder/merged.csv", "good.csv"});
  EXPECT_EQ(result.exit_status, 1);
  // Only the start is compared here; the reason that follows it is spelled out in a case of the
  // next test.
  EXPECT_EQ(result.err.rfind("qelmerge: nofolder/merged.csv: cannot write the results file", 0), 0u)
      << result.err;
  EXPECT_EQ(folder_contents(), before);
}

// One command line that must be refused. Here the outputs themselves are under test, so the case
// carries all arguments rather than just the parts.
struct OutputRefusal {
  const char* what;
  std::vector<std::string> args;
  std::string message;  // all of standard error after "qelmerge: "
};

// Two kinds of refusal: an output that is the same file as another output or an input, whatever
// name it goes by, and a definitions file that does not fit the parts. Inputs are checked
// afterwards, because overwriting one is the damage at stake.
TEST_F(QelMergeProgram, RefusesOutputsThatAreInputsAndDefinitionsOfOtherPartsWritingNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  dir_.write("other.txt", "Efficiency Other Energy 3 0 30 FullEnergy\n");
  dir_.write("more.txt",
             "Efficiency Eff Energy 3 0 30 FullEnergy\nEfficiency Angle Theta 4 0 3.2 "
             "FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  // A second name for the same file on disk. Comparing path texts, even cleaned up or with
  // symbolic links resolved, would not show that link.root and good.csv are one file.
  std::filesystem::create_hard_link(dir_.path() / "good.csv", dir_.path() / "link.root");
  // The target does not exist yet, so the link dangles. Writing through it would create fresh.csv,
  // the same file that -O is about to create.
  std::filesystem::create_symlink("fresh.csv", dir_.path() / "fresh.root");
  // A vector rather than an array, because one more case is appended below once its files exist.
  std::vector<OutputRefusal> cases = {
      {"--root-output is -O",
       {"-O", "merged.csv", "--root-output", "./merged.csv", "good.csv"},
       "--root-output ./merged.csv is the same file as -O merged.csv: give each output its own "
       "file"},
      // Neither exists yet: the same folder and name, or a link that would create it.
      {"--root-output is -O to be",
       {"-O", "fresh.csv", "--root-output", "./fresh.csv", "good.csv"},
       "--root-output ./fresh.csv is the same file as -O fresh.csv: give each output its own "
       "file"},
      {"--root-output is a link to -O to be",
       {"-O", "fresh.csv", "--root-output", "fresh.root", "good.csv"},
       "--root-output fresh.root is the same file as -O fresh.csv: give each output its own "
       "file"},
      {"--root-output is a part",
       {"-O", "merged.csv", "--root-output", "link.root", "good.csv"},
       "--root-output link.root is the same file as good.csv, which the merge reads: writing it "
       "would replace that input; give another output file"},
      {"--root-output is the definitions",
       {"-O", "merged.csv", "-E", "eff3.txt", "--root-output", "./eff3.txt", "good.csv"},
       "--root-output ./eff3.txt is the same file as eff3.txt, which the merge reads: writing it "
       "would replace that input; give another output file"},
      {"-O is a part",
       {"-O", "./good.csv", "good.csv"},
       "-O ./good.csv is the same file as good.csv, which the merge reads: writing it would "
       "replace that input; give another output file"},
      {"--root-output in a missing folder",
       {"-O", "merged.csv", "--root-output", "nofolder/merged.root", "good.csv"},
       "nofolder/merged.root: cannot write the results file: cannot create a temporary file "
       "beside it: No such file or directory"},
      {"definitions of other bins",
       {"-O", "merged.csv", "-E", "wide.txt", "good.csv"},
       "wide.txt:1: efficiency 'Eff' has 3 bins over [0, 60), which are not the bins of good.csv: "
       "give the -E file the parts were counted with"},
      {"definitions of another efficiency",
       {"-O", "merged.csv", "-E", "other.txt", "good.csv"},
       "other.txt:1: efficiency 'Other' where good.csv holds 'Eff': give the -E file the parts "
       "were counted with"},
      {"definitions of one more efficiency",
       {"-O", "merged.csv", "-E", "more.txt", "good.csv"},
       "more.txt:2: efficiency 'Angle' where good.csv holds no more efficiencies: give the -E "
       "file the parts were counted with"},
  };
  // Same name, number of bins and edges as eff3.txt, but another branch. The CSV has no column for
  // the branch, so only a ROOT part can reveal the difference.
  dir_.write("theta.txt", "Efficiency Eff Theta 3 0 30 FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.root");
  // good.csv comes first and agrees with theta.txt as far as it can tell. The message must
  // therefore name good.root, the part that knows the branch.
  cases.push_back({"definitions of another x branch than a ROOT part's",
                   {"-O", "merged.csv", "-E", "theta.txt", "good.csv", "good.root"},
                   "theta.txt:1: efficiency 'Eff' has the x branch 'Theta' where good.root has "
                   "'Energy': give the -E file the parts were counted with"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("merged.csv", "earlier merge\n");
    const auto before = folder_contents();
    const auto result = run(QELMERGE_PATH, c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qelmerge: " + c.message + "\n");
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), "earlier merge\n");
    // In some cases an output names good.csv or eff3.txt itself, so both are checked for still
    // being what they were.
    EXPECT_EQ(read_file(dir_.path() / "good.csv").rfind("name,flange,", 0), 0u);
    EXPECT_EQ(read_file(dir_.path() / "eff3.txt"), "Efficiency Eff Energy 3 0 30 FullEnergy\n");
    // Also shows that fresh.csv was not created by the cases that name it.
    EXPECT_EQ(folder_contents(), before);
  }
}

// Status 2 marks a command line that cannot be understood, apart from status 1 for files that
// cannot be merged.
TEST_F(QelMergeProgram, BadCommandLinesExitWithTwoAndHelpWithZero) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  // In order: no output, no parts, an unknown option, and -O without its value. The part named is
  // a good one, so the arguments alone are at fault.
  const std::vector<std::vector<std::string>> bad = {
      {"good.csv"}, {"-O", "merged.csv"}, {"--bogus", "-O", "merged.csv", "good.csv"}, {"-O"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.front());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("qelmerge: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("Run with --help for the options."), std::string::npos);
    // No merged.csv is written beforehand in this test, so its mere existence would show that a
    // merge had started.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "merged.csv"));
  }
  // Asked-for text goes to standard output and leaves standard error empty, the reverse of the bad
  // command lines above.
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    const auto result = run(QELMERGE_PATH, {flag});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("qelmerge"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

namespace rs = qel_root_subset;

// Every object of a ROOT file read through its own streamer infos, by path
// ("Eff_total", "flange_03/Eff_f3_total"); directories are entered, not kept.
std::map<std::string, rs::ObjectPtr> objects_of(const std::filesystem::path& path) {
  const rs::RootFile file(path.string());
  // The header gives the place and the size of the streamer info record, which no directory lists
  // among its keys.
  const rs::Record info =
      file.read_record(file.header().seek_info, "streamer info", file.header().nbytes_info);
  const std::string where = path.string();
  rs::ByteCursor info_in(info.buffer.data(), info.buffer.size(), info.offset, where);
  // The record's buffer starts with its own key, so the cursor has to skip the key's length to
  // reach the object. The same step comes before each object below.
  info_in.seek(static_cast<std::size_t>(info.key.key_length));
  // The list of streamer infos has to be read before there are any, so this first reader gets an
  // empty set. What it returns describes the classes for the second reader.
  const rs::StreamerInfos none;
  rs::ObjectReader info_reader(info_in, none);
  const rs::StreamerInfos infos = rs::streamer_infos_of(
      std::get<std::vector<rs::ObjectPtr>>(info_reader.read_in_place("TList")));

  std::map<std::string, rs::ObjectPtr> objects;
  // A std::function, because the lambda calls itself for directories and an auto variable cannot
  // be used in its own initializer.
  const std::function<void(const std::vector<rs::KeyHeader>&, const std::string&)> add =
      [&](const std::vector<rs::KeyHeader>& keys, const std::string& prefix) {
        for (const auto& key : keys) {
          if (key.class_name == "TDirectory") {
            // Extends the prefix and goes down a level, so "flange_03" and the key "Eff_f3_total"
            // become "flange_03/Eff_f3_total". Leaving out the directory itself means the size of
            // the map counts objects only.
            add(file.directory_keys(key), prefix + key.name + "/");
            continue;
          }
          const rs::Record record = file.read_record(key.seek_key, key.name);
          rs::ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
          in.seek(static_cast<std::size_t>(record.key.key_length));
          rs::ObjectReader reader(in, infos);
          // std::get throws if the reader returns something other than one object, so a misread
          // record ends the test instead of being compared. A path met twice would keep the later
          // object.
          objects[prefix + key.name] =
              std::get<rs::ObjectPtr>(reader.read_in_place(record.key.class_name));
        }
      };
  add(file.top_keys(), "");
  return objects;
}

// Two streamed values are equal: numbers, texts and arrays as they are,
// objects member by member.
bool same_value(const rs::MemberValue& a, const rs::MemberValue& b);

// Two null pointers are equal, and one null is not equal to an object. Members must agree in name,
// order and value, so the same members in another order count as different.
bool same_object(const rs::ObjectPtr& a, const rs::ObjectPtr& b) {
  if (!a || !b) return !a && !b;
  if (a->class_name != b->class_name || a->members.size() != b->members.size()) return false;
  for (std::size_t i = 0; i < a->members.size(); ++i) {
    if (a->members[i].first != b->members[i].first ||
        !same_value(a->members[i].second, b->members[i].second))
      return false;
  }
  return true;
}

// Calls same_object for nested objects, which calls back here for their members, hence the
// declaration ahead of both.
bool same_value(const rs::MemberValue& a, const rs::MemberValue& b) {
  // Must come first: once both hold the same alternative, the std::get calls on `b` below cannot
  // throw.
  if (a.index() != b.index()) return false;
  if (const auto* o = std::get_if<rs::ObjectPtr>(&a))
    return same_object(*o, std::get<rs::ObjectPtr>(b));
  if (const auto* list = std::get_if<std::vector<rs::ObjectPtr>>(&a)) {
    const auto& other = std::get<std::vector<rs::ObjectPtr>>(b);
    if (list->size() != other.size()) return false;
    for (std::size_t i = 0; i < list->size(); ++i)
      if (!same_object((*list)[i], other[i])) return false;
    return true;
  }
  // Numbers, texts and plain arrays are left, compared exactly and without tolerance. Objects must
  // not get this far, because == on their pointers would compare addresses rather than contents.
  return a == b;
}

// A member that is absent or not an array of doubles gives an empty vector instead of an error.
std::vector<double> doubles_of(const rs::StreamedObject& o, const std::string& member) {
  const auto* v = o.find(member);
  const auto* values = v ? std::get_if<std::vector<double>>(v) : nullptr;
  return values ? *values : std::vector<double>{};
}

// A histogram of a results file, as our writer takes it, with its directory.
struct StoredHistogram {
  std::string directory;  // empty: the top directory
  // The contents start with the underflow and end with the overflow, so there is one more of them
  // than there are edges: three bins have four edges and five contents.
  root_writer::Histogram1D h;
};

// The TH1Ds of the results file at `path`, in the order of its keys (the
// graphs are left out: qelmerge does not read them).
std::vector<StoredHistogram> histograms_of(const std::filesystem::path& path) {
  const rs::RootFile file(path.string());
  // objects_of returns a map sorted by path, which loses the order in the file. The keys are
  // therefore walked once more to record it, for edits that go by position.
  std::vector<std::string> order;
  for (const auto& key : file.top_keys()) {
    if (key.class_name == "TDirectory") {
      for (const auto& inner : file.directory_keys(key))
        order.push_back(key.name + "/" + inner.name);
    } else {
      order.push_back(key.name);
    }
  }
  const auto objects = objects_of(path);
  std::vector<StoredHistogram> histograms;
  for (const auto& at : order) {
    const rs::StreamedObject& o = *objects.at(at);
    if (o.class_name != "TH1D") continue;
    StoredHistogram s;
    const auto slash = at.find('/');
    // Top-level paths hold no slash and leave the directory empty, which write_histograms takes as
    // the top directory.
    if (slash != std::string::npos) s.directory = at.substr(0, slash);
    s.h.name = o.text("fName");
    s.h.title = o.text("fTitle");
    s.h.x_title = o.object("fXaxis")->text("fTitle");
    s.h.y_title = o.object("fYaxis")->text("fTitle");
    s.h.edges = doubles_of(*o.object("fXaxis"), "fXbins");
    s.h.contents = doubles_of(o, "fArray");
    histograms.push_back(std::move(s));
  }
  return histograms;
}

// Writes `histograms` as a ROOT file at `path` with our writer, each in its
// directory, made as first named.
void write_histograms(const std::filesystem::path& path,
                      const std::vector<StoredHistogram>& histograms) {
  // The file is put together in memory and goes to disk in one piece at the end.
  root_writer::StringSink sink;
  root_writer::ObjectsFileOptions options;
  options.file_name = path.filename().string();
  root_writer::ObjectsFileWriter writer(sink, options);
  std::map<std::string, root_writer::ObjectsFileWriter::Directory> directories;
  for (const auto& s : histograms) {
    // Histograms with an empty directory name stay at the top and create no directory.
    auto directory = root_writer::ObjectsFileWriter::kTop;
    if (!s.directory.empty()) {
      // emplace adds the placeholder 0 only for a name not met before, and `added` tells which it
      // was. The total and the passed histogram of one flange thus share the directory made for
      // the first of them.
      const auto [at, added] = directories.emplace(s.directory, 0);
      if (added) at->second = writer.make_directory(s.directory, s.directory);
      directory = at->second;
    }
    writer.write_object(directory, "TH1D", s.h.name, s.h.title,
                        [&s](root_writer::ObjectWriter& w) { root_writer::write_th1d(w, s.h); });
  }
  // Closing comes after the last object and before the bytes are used, since it completes the file
  // with the class descriptions.
  writer.close(root_writer::classes_of_histograms_and_graphs());
  // Binary mode keeps bytes that look like newlines unchanged. The stream closes when the function
  // returns, so a program run afterwards finds the complete file.
  std::ofstream out(path, std::ios::binary);
  out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
}

// Searches across all directories, which works because a flange's histograms carry it in their
// names, as in "Eff_f7_total". The reference points into the vector and is lost when that is
// resized.
StoredHistogram& histogram_named(std::vector<StoredHistogram>& histograms,
                                 const std::string& name) {
  for (auto& s : histograms)
    if (s.h.name == name) return s;
  // A mistyped name in a case throws here, rather than leaving the file unedited and the case
  // without its flaw.
  throw std::invalid_argument("no histogram " + name);
}

// Covers what the CSV test cannot: ROOT parts, mixtures of both formats, and ROOT output compared
// object by object. The same 75 entries and slices of 17 are used, so whole.csv and whole.root are
// the references throughout.
TEST_F(QelMergeProgram, RootPartsAloneOrWithCsvPartsMergeToOneRunsCsvAndRootFile) {
  write_tree(dir_, "run1.root", varied_tree(30, 0));
  write_tree(dir_, "run2.root", varied_tree(20, 30));
  write_tree(dir_, "run3.root", varied_tree(25, 50));
  const std::vector<std::string> chain = {"run1.root", "run2.root", "run3.root"};
  efficiency(chain, "eff.txt", 0, -1, "whole.csv");
  efficiency(chain, "eff.txt", 0, -1, "whole.root");
  std::vector<std::string> root_parts, csv_parts, mixed_parts;
  for (int slice = 0; slice < 6; ++slice) {
    const std::string part = "part" + std::to_string(slice);
    efficiency(chain, "eff.txt", slice * 17, 17, part + ".root");
    efficiency(chain, "eff.txt", slice * 17, 17, part + ".csv");
    root_parts.push_back(part + ".root");
    csv_parts.push_back(part + ".csv");
    // Even slices come as CSV and odd ones as ROOT, so each format holds part of the counts and
    // dropping either kind would show.
    mixed_parts.push_back(part + (slice % 2 == 0 ? ".csv" : ".root"));
  }
  const std::string whole = read_file(dir_.path() / "whole.csv");
  ASSERT_NE(whole.find("\nAngle,7,"), std::string::npos) << "the fixture has per-flange rows";
  const auto whole_objects = objects_of(dir_.path() / "whole.root");
  // These checks make sure the reference holds flange directories and TEfficiency objects;
  // otherwise the comparisons below would not cover them.
  ASSERT_EQ(whole_objects.count("flange_07/Angle_f7_passed"), 1u);
  // The parts hold TEfficiency objects, whose histograms are the block's.
  ASSERT_EQ(whole_objects.count("flange_07/Angle_f7"), 1u);
  ASSERT_EQ(whole_objects.at("flange_07/Angle_f7")->class_name, "TEfficiency");
  EXPECT_TRUE(same_object(whole_objects.at("flange_07/Angle_f7")->object("fPassedHistogram"),
                          whole_objects.at("flange_07/Angle_f7_passed")));

  const auto merge = [&](const std::string& output, std::vector<std::string> parts) {
    std::vector<std::string> args = {"-O", output};
    args.insert(args.end(), parts.begin(), parts.end());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
  };
  auto reversed = root_parts;
  std::reverse(reversed.begin(), reversed.end());
  auto rotated = mixed_parts;
  // Moves part3.root to the front. The mixed set thus runs once with a CSV file first and once
  // with a ROOT file first.
  std::rotate(rotated.begin(), rotated.begin() + 3, rotated.end());
  // A ROOT part named as if it were CSV: the content decides.
  std::filesystem::copy_file(dir_.path() / "part2.root", dir_.path() / "part2-root.csv");
  if (std::filesystem::exists(dir_.path() / "part2.root.slice"))  // its record goes with it
    std::filesystem::copy_file(dir_.path() / "part2.root.slice",
                               dir_.path() / "part2-root.csv.slice");
  auto renamed = root_parts;
  renamed[2] = "part2-root.csv";
  // Each set holds at least one ROOT part, which names the branches. That is enough for
  // merged.root to carry the full titles without -E.
  const std::vector<std::pair<const char*, std::vector<std::string>>> sets = {
      {"ROOT parts", root_parts},
      {"ROOT parts reversed", reversed},
      {"mixed parts", mixed_parts},
      {"mixed parts rotated", rotated},
      {"a ROOT part named .csv", renamed}};
  for (const auto& [what, parts] : sets) {
    SCOPED_TRACE(what);
    merge("merged.csv", parts);
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
    merge("merged.root", parts);
    const auto merged = objects_of(dir_.path() / "merged.root");
    // Equal sizes, together with each reference path being found, mean that the two files hold the
    // same set of paths with nothing extra.
    ASSERT_EQ(merged.size(), whole_objects.size());
    for (const auto& [path, object] : whole_objects) {
      SCOPED_TRACE(path);
      ASSERT_EQ(merged.count(path), 1u);
      EXPECT_TRUE(same_object(merged.at(path), object));
    }
  }

  // One ROOT part merges to its own CSV (a slice of the chain: allowed incomplete).
  ASSERT_EQ(
      run(QELMERGE_PATH, {"-O", "single.csv", "--allow-incomplete", "part1.root"}).exit_status, 0);
  EXPECT_EQ(read_file(dir_.path() / "single.csv"), read_file(dir_.path() / "part1.csv"));

  // Given the definitions, CSV parts merge to one run's ROOT file, as -O or
  // as --root-output beside the CSV; ROOT parts are checked against them.
  const auto same_objects = [&](const std::string& file) {
    SCOPED_TRACE(file);
    const auto merged = objects_of(dir_.path() / file);
    ASSERT_EQ(merged.size(), whole_objects.size());
    for (const auto& [path, object] : whole_objects) {
      SCOPED_TRACE(path);
      ASSERT_EQ(merged.count(path), 1u);
      EXPECT_TRUE(same_object(merged.at(path), object));
    }
  };
  for (const auto& [what, parts] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"CSV parts", csv_parts}, {"ROOT parts", root_parts}, {"mixed parts", rotated}}) {
    SCOPED_TRACE(what);
    std::vector<std::string> args = {"-E", "eff.txt", "-O", "titled.root"};
    args.insert(args.end(), parts.begin(), parts.end());
    auto result = run(QELMERGE_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    same_objects("titled.root");
    // The same merge written in both formats by one command: the CSV through -O and the ROOT file
    // through --root-output.
    args = {"-E", "eff.txt", "-O", "titled.csv", "--root-output", "beside.root"};
    args.insert(args.end(), parts.begin(), parts.end());
    result = run(QELMERGE_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(read_file(dir_.path() / "titled.csv"), whole);
    same_objects("beside.root");
  }

  // CSV parts alone do not tell the branches: the counts, edges and graphs
  // are the run's, the titles leave the branches out, and a warning says so.
  std::vector<std::string> from_csv_args = {"-O", "from-csv.root"};
  from_csv_args.insert(from_csv_args.end(), csv_parts.begin(), csv_parts.end());
  const auto untitled = run(QELMERGE_PATH, from_csv_args);
  ASSERT_EQ(untitled.exit_status, 0) << untitled.err;
  // Missing branch names call for a warning and not a refusal: the status stays 0 and the file is
  // written.
  EXPECT_EQ(untitled.err,
            "qelmerge: warning: the parts do not name the branches of 'Eff', 'Angle': the ROOT "
            "objects' titles leave them out; give -E with the definitions file to title them as "
            "one run does\n");
  const auto from_csv = objects_of(dir_.path() / "from-csv.root");
  ASSERT_EQ(from_csv.size(), whole_objects.size());
  for (const auto& [path, object] : whole_objects) {
    SCOPED_TRACE(path);
    const rs::StreamedObject& o = *from_csv.at(path);
    if (object->class_name == "TH1D") {
      // Members are compared one by one here, because the titles differ and same_object would
      // reject the pair as a whole.
      EXPECT_EQ(doubles_of(o, "fArray"), doubles_of(*object, "fArray"));
      EXPECT_EQ(doubles_of(*o.object("fXaxis"), "fXbins"),
                doubles_of(*object->object("fXaxis"), "fXbins"));
      EXPECT_EQ(o.object("fXaxis")->text("fTitle"), "");
    } else {
      // Reached by each object that is not a TH1D. For the graphs these are the points and their
      // errors. An object without such members gives two empty arrays, which compare equal.
      for (const char* member : {"fX", "fY", "fEXlow", "fEXhigh", "fEYlow", "fEYhigh"})
        EXPECT_EQ(doubles_of(o, member), doubles_of(*object, member)) << member;
    }
  }
  // The pair shows what the parts could not supply: the branch in brackets is in the title of the
  // single run and missing from the merged one.
  EXPECT_EQ(from_csv.at("Eff_passed")->text("fTitle"), "Eff: passed entries");
  EXPECT_EQ(whole_objects.at("Eff_passed")->text("fTitle"),
            "Eff: passed entries (FullEnergy != 0)");
}

// One ROOT part that must be refused. It is described by an edit of intact histograms rather than
// by file contents, so each case shows just what is wrong with it.
struct RootRefusalCase {
  const char* what;
  // Edits good.root's histograms into part.root; none: part.root not written.
  std::function<void(std::vector<StoredHistogram>&)> edit;
  std::vector<std::string> files;  // merged after the first file
  std::string message;             // all of standard error after "qelmerge: "
  // The reference file, last so that most rows can leave it out. Cases that set good.root compare
  // one ROOT part with another, which is the only way to notice a different x branch.
  std::string first = "good.csv";
};

TEST_F(QelMergeProgram, RootPartsOfAnEfficiencyWithANameOfHundredsOfBytesMerge) {
  // Its histograms' keys then hold names and titles longer than 255 bytes,
  // which take the long string form.
  const std::string name = "Eff" + std::string(700, 'x');
  dir_.write("long.txt", "Efficiency " + name + " Energy 7 0 70 FullEnergy\n");
  write_tree(dir_, "run.root", varied_tree(30, 0));
  efficiency({"run.root"}, "long.txt", 0, -1, "whole.csv");
  // Entries 0 to 11 and 12 to 29 together make up the 30 of the run, so no --allow-incomplete is
  // needed.
  efficiency({"run.root"}, "long.txt", 0, 12, "a.root");
  efficiency({"run.root"}, "long.txt", 12, 18, "b.root");
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "a.root", "b.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // Checks that the reference holds all 703 characters; had both files shortened the name, they
  // would still be equal.
  ASSERT_NE(whole.find(name), std::string::npos);
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
}

// Each case is tried with a CSV and with a ROOT output, and must give the same message for both.
// The parts are written by write_histograms, which leaves out graphs and TEfficiency objects, so
// the last step proves that such a file is otherwise accepted.
TEST_F(QelMergeProgram, RefusesRootPartsThatAreNotWholeResultsAndWritesNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  dir_.write("theta.txt", "Efficiency Eff Theta 3 0 30 FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.root");
  efficiency({"run.root"}, "wide.txt", 0, -1, "wide.root");
  efficiency({"run.root"}, "theta.txt", 0, -1, "theta.root");
  auto good = histograms_of(dir_.path() / "good.root");
  // Slots 0-4 of each block: underflow, [0, 10), [10, 20), [20, 30), overflow.
  ASSERT_EQ(histogram_named(good, "Eff_total").h.contents, (std::vector<double>{0, 10, 10, 10, 0}));
  // The order matters too: some cases go by position. Index 1 is 'Eff_passed', and the first four
  // are the whole array and flange 3, so cutting to four drops flange 7.
  ASSERT_EQ(good.size(), 6u);  // the whole array, flanges 3 and 7: total and passed each

  // Captures by value, because the returned edit runs long after the arguments are gone. A slot
  // outside the histogram throws.
  const auto set_slot = [](const std::string& name, std::size_t slot, double value) {
    return [=](std::vector<StoredHistogram>& h) {
      histogram_named(h, name).h.contents.at(slot) = value;
    };
  };
  const std::string missing_hint =
      "every efficiency and flange has a '_total' and a '_passed' TH1D";
  // A double holds each whole number up to 2^53 = 9007199254740992. The case above it uses
  // 9007199254740994, the next one a double can hold, as 2^53 + 1 would round. The other limits
  // are also passed by one step, such as 11 passed of 10.
  const RootRefusalCase cases[] = {
      {"a sample, not results",
       nullptr,
       {"run.root"},
       "run.root: no TH1D '<name>_total' in the top directory: not a results file of "
       "qelefficiency"},
      {"a histogram missing",
       [](std::vector<StoredHistogram>& h) {
         // remove_if only moves the kept histograms forward; erase then cuts off the rest.
         h.erase(
             std::remove_if(h.begin(), h.end(),
                            [](const StoredHistogram& s) { return s.h.name == "Eff_f7_passed"; }),
             h.end());
       },
       {"part.root"},
       "part.root: histogram 'flange_07/Eff_f7_passed' is missing: " + missing_hint},
      {"a whole array's histogram missing",
       [](std::vector<StoredHistogram>& h) { h.erase(h.begin() + 1); },
       {"part.root"},
       "part.root: histogram 'Eff_passed' is missing: " + missing_hint},
      {"other bins",
       nullptr,
       {"wide.root"},
       "wide.root: histogram 'Eff_total': bin [0, 20) of efficiency 'Eff', flange all where "
       "good.csv:3 has bin [0, 10): the files have other bins"},
      {"other bins than the ROOT part before",
       nullptr,
       {"wide.root"},
       "wide.root: histogram 'Eff_total': bin [0, 20) of efficiency 'Eff', flange all where "
       "good.root: histogram 'Eff_total' has bin [0, 10): the files have other bins",
       "good.root"},
      {"a fractional content",
       set_slot("Eff_total", 2, 10.5),
       {"part.root"},
       "part.root: histogram 'Eff_total': slot 2 (bin [10, 20)) holds 10.5, not a whole number of "
       "entries"},
      {"a negative content",
       set_slot("Eff_f3_passed", 0, -1),
       {"part.root"},
       "part.root: histogram 'flange_03/Eff_f3_passed': slot 0 (bin [-inf, 0)) holds -1, not a "
       "whole number of entries"},
      {"a content above 2^53",
       set_slot("Eff_f7_total", 4, 9007199254740994.0),
       {"part.root"},
       "part.root: histogram 'flange_07/Eff_f7_total': slot 4 (bin [30, inf)) holds "
       "9007199254740994, above 2^53: the count was rounded, so it cannot be added exactly"},
      {"passed above total",
       set_slot("Eff_passed", 1, 11),
       {"part.root"},
       "part.root: histogram 'Eff_passed': slot 1 (bin [0, 10)) holds 11 passed entries, above "
       "the 10 of 'Eff_total'"},
      {"passed over other edges than total",
       [](std::vector<StoredHistogram>& h) { histogram_named(h, "Eff_f3_passed").h.edges[1] = 11; },
       {"part.root"},
       "part.root: histogram 'flange_03/Eff_f3_passed' has other bins than "
       "'flange_03/Eff_f3_total'"},
      {"other flange",
       [](std::vector<StoredHistogram>& h) {
         // Directory and names change together, so the part is consistent in itself and fails only
         // when compared with good.csv.
         for (auto& s : h) {
           if (s.directory != "flange_07") continue;
           s.directory = "flange_08";
           s.h.name = replaced(s.h.name, "_f7_", "_f8_");
         }
       },
       {"part.root"},
       "part.root: histogram 'flange_08/Eff_f8_total': flange 8 of efficiency 'Eff' where "
       "good.csv:12 has flange 7: the files list other flanges"},
      {"a flange missing",
       [](std::vector<StoredHistogram>& h) { h.resize(4); },
       {"part.root"},
       "part.root: the file ends where good.csv:12 goes on with efficiency 'Eff', flange 7, bin "
       "[-inf, 0): the files come from other efficiency definitions or flanges"},
      {"other x branch",
       nullptr,
       {"theta.root"},
       "theta.root: efficiency 'Eff' has the x branch 'Theta' where good.root has 'Energy': the "
       "files come from other efficiency definitions",
       "good.root"},
      {"an object qelefficiency does not write",
       [](std::vector<StoredHistogram>& h) {
         // The copy keeps the empty directory, so it lands at the top under a name that fits none
         // of the expected ones.
         h.push_back(h.front());
         h.back().h.name = "Other";
       },
       {"part.root"},
       "part.root: key 'Other' (TH1D) in the top directory is not an object qelefficiency "
       "writes: not a results file"},
      {"a directory of no flange",
       [](std::vector<StoredHistogram>& h) { h.back().directory = "flange_19"; },
       {"part.root"},
       "part.root: directory 'flange_19' is not a flange's directory 'flange_NN' (01 to 18): not "
       "a results file"},
      {"same file twice",
       nullptr,
       {"./good.root"},
       "./good.root: given twice; each results file "
       "is added once",
       "good.root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("merged.csv", "earlier merge\n");
    dir_.write("merged.root", "earlier merge\n");
    if (c.edit) {
      // Each case edits its own copy, so edits do not pile up from one case to the next.
      auto histograms = good;
      c.edit(histograms);
      write_histograms(dir_.path() / "part.root", histograms);
    }
    // One listing serves both runs below, as neither of them may change the folder.
    const auto before = folder_contents();
    for (const char* output : {"merged.csv", "merged.root"}) {
      SCOPED_TRACE(output);
      std::vector<std::string> args = {"-O", output, c.first};
      args.insert(args.end(), c.files.begin(), c.files.end());
      const auto result = run(QELMERGE_PATH, args);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
      EXPECT_EQ(read_file(dir_.path() / output), "earlier merge\n");
      EXPECT_EQ(folder_contents(), before);
    }
    std::filesystem::remove(dir_.path() / "part.root");
  }

  // The unedited copy merges: the refusals come from the edits alone.
  write_histograms(dir_.path() / "part.root", good);
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "part.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Going through histograms_of and write_histograms loses no count: the copy gives the CSV that
  // qelefficiency wrote itself.
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"), read_file(dir_.path() / "good.csv"));
}

}  // namespace
