// The built qelmerge program on results files written by the built
// qelefficiency: merged slices against one run over the whole chain, and every
// file it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;
using testing_support::write_tree;

const char* const kHeader = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";
const char* const kResultsHeader =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high";

// `n` entries from `seed` on, spread over every bin and the under- and overflow
// of both fixture efficiencies, some passed, seen by flanges 3, 7 and none.
std::string varied_tree(int n, int seed) {
  std::string text = kHeader;
  // The values depend on i alone, so calls with adjoining ranges continue one sequence: (30, 0),
  // (20, 30) and (25, 50) together hold the entries of (75, 0).
  for (int i = seed; i < seed + n; ++i) {
    // Runs from -5 to 74, which reaches both sides of the 0 to 70 range of Eff. 37 and 80 share no
    // factor, so 80 entries in a row take each value once: i = 0 gives -5, i = 1 gives 32, i = 2
    // gives 69.
    const int energy = (i * 37) % 80 - 5;
    // Runs from 0.0 to 3.2, the upper edge of the Theta range: i = 5 gives 65 % 33 = 32, so 3.2.
    const double theta = (i * 13) % 33 / 10.0;
    // Every third entry fails, as i * 7 is divisible by 3 only when i is.
    const int passed = (i * 7) % 3 != 0 ? 1 : 0;
    // Multiples of 5 get 0 for no flange; of the rest, even entries go to flange 3 and odd ones to
    // 7.
    const int flange = i % 5 == 0 ? 0 : (i % 2 == 0 ? 3 : 7);
    text += std::to_string(energy) + " " + std::to_string(theta) + " 0 " + std::to_string(passed) +
            " " + std::to_string(flange) + "\n";
  }
  return text;
}

// Known counts in three 10 keV bins: 0 of 10, 10 of 10 and 5 of 10 passed;
// the passed entries of the last bin were seen by flange 3.
std::string counted_tree() {
  std::string text = kHeader;
  // The energies 5, 15 and 25 lie in the middle of their bins, so no count depends on how an edge
  // is treated.
  for (int i = 0; i < 10; ++i) text += "5 1 0 0 7\n";
  for (int i = 0; i < 10; ++i) text += "15 1 0 1 7\n";
  // Even i pass, which makes 5 of 10.
  for (int i = 0; i < 10; ++i) text += (i % 2 == 0) ? "25 1 0 1 3\n" : "25 1 0 0 3\n";
  return text;
}

// A last line without a newline is returned like the others, so passing text through here and
// joined() ends it with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Undoes lines_of for text whose last line ends with a newline.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// `text` with field `field` (from 0) of line `line` (from 1) set to `value`.
std::string with_field(const std::string& text, std::size_t line, std::size_t field,
                       const std::string& value) {
  auto lines = lines_of(text);
  std::vector<std::string> fields;
  // getline returns no empty field after the final comma. The added comma keeps it, so a row of an
  // empty bin, which ends in ",,,", comes back with all its fields.
  std::istringstream in(lines.at(line - 1) + ",");
  std::string f;
  while (std::getline(in, f, ',')) fields.push_back(f);
  // at() throws for a field the line does not have, so a wrong index in a case cannot go
  // unnoticed.
  fields.at(field) = value;
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "," : "") + fields[i];
  lines[line - 1] = out;
  return joined(lines);
}

// Lines `first` to `last` (from 1, inclusive) of `text`.
std::string line_range(const std::string& text, std::size_t first, std::size_t last) {
  const auto lines = lines_of(text);
  return joined(std::vector<std::string>(lines.begin() + static_cast<long>(first - 1),
                                         lines.begin() + static_cast<long>(last)));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty: it would match at every position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Each test works in its own folder: efficiency() writes results files there, run() merges them,
// and the tests compare the output, the messages and the list of files left behind.
class QelMergeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two flanges that the trees name, so each results file can have rows for the whole array,
    // flange 3 and flange 7.
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
    dir_.write("eff.txt",
               "Efficiency Eff Energy 7 0 70 FullEnergy\n"
               "Efficiency Angle Theta 4 0 3.2 FullEnergy\n");
  }

  ProgramResult run(const char* program, const std::vector<std::string>& args) const {
    RunOptions options;
    // Starting the program in the folder lets arguments be bare file names, and the expected
    // messages repeat those names as given.
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }

  // qelefficiency over `inputs` from entry `first`, at most `limit` entries, into `output`.
  void efficiency(const std::vector<std::string>& inputs, const std::string& eff, int first,
                  int limit, const std::string& output) const {
    std::vector<std::string> args = {
        "-D", "exogam.txt",          "-E", eff,   "-F", std::to_string(first),
        "-L", std::to_string(limit), "-O", output};
    // The order of the inputs is the order of the chain, and `first` counts entries along it.
    for (const auto& input : inputs) args.insert(args.end(), {"-I", input});
    const auto result = run(QELEFFICIENCY_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }

  // Names only, sorted because a directory iterator promises no order. Comparing two calls shows a
  // file left behind or removed, but not one whose contents changed.
  std::vector<std::string> folder_contents() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

TEST_F(QelMergeProgram, MergedSlicesEqualOneRunOverTheChainInAnyOrder) {
  // 75 entries in three files; slices of 17 cross the files' boundaries, and
  // the last slice, past the end of the chain, treats nothing.
  write_tree(dir_, "run1.root", varied_tree(30, 0));
  write_tree(dir_, "run2.root", varied_tree(20, 30));
  write_tree(dir_, "run3.root", varied_tree(25, 50));
  const std::vector<std::string> chain = {"run1.root", "run2.root", "run3.root"};
  // A limit of -1 sets no limit, so this run takes the chain to its end.
  efficiency(chain, "eff.txt", 0, -1, "whole.csv");
  std::vector<std::string> parts;
  // The slices start at 0, 17, 34, 51, 68 and 85. The second holds entries 17 to 33 and crosses
  // from run1 to run2 at 30, the third crosses to run3 at 50, the fifth has only the 7 entries
  // from 68 to 74, and the sixth begins past the end.
  for (int slice = 0; slice < 6; ++slice) {
    parts.push_back("part" + std::to_string(slice) + ".csv");
    efficiency(chain, "eff.txt", slice * 17, 17, parts.back());
  }
  const std::string whole = read_file(dir_.path() / "whole.csv");
  ASSERT_NE(whole.find("\nEff,3,"), std::string::npos) << "the fixture has per-flange rows";

  // As written, reversed, and rotated by two. Reversed, the slice without entries comes first, so
  // the merge must also work when its first file holds only zero counts.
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
    // Equality in every byte also covers the efficiencies and errors, which have to be computed
    // from the summed counts.
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
  }

  // One file merges to itself.
  const auto result = run(QELMERGE_PATH, {"-O", "single.csv", "part1.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_.path() / "single.csv"), read_file(dir_.path() / "part1.csv"));
}

// 18446744073709551614 + 1 is 2^64 - 1, the largest count that fits. The parts are written by
// hand, with the empty underflow and overflow rows that each block needs around its bin.
TEST_F(QelMergeProgram, AddsCountsUpToTheLargest64BitOne) {
  const std::string head = std::string(kResultsHeader) + "\nE,all,-inf,0,0,0,,,\n";
  const std::string tail = "E,all,10,inf,0,0,,,\n";
  dir_.write("a.csv", head + "E,all,0,10,18446744073709551614,0,0,0,1e-19\n" + tail);
  dir_.write("b.csv", head + "E,all,0,10,1,1,1,0.5,0\n" + tail);
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "a.csv", "b.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Index 2 is the bin, after the header and the underflow row. rfind at position 0 tests only the
  // start of the line: the counts and 1 / (2^64 - 1) = 5.421e-20 are fixed, the errors behind them
  // are not.
  EXPECT_EQ(lines_of(read_file(dir_.path() / "merged.csv"))
                .at(2)
                .rfind("E,all,0,10,18446744073709551615,1,5.421010862427522e-20,", 0),
            0u)
      << read_file(dir_.path() / "merged.csv");
}

// One refusal: a damaged part.csv, or the name of something already in the folder, and the exact
// message it must give.
struct RefusalCase {
  const char* what;
  std::optional<std::string> part;  // part.csv's contents; none: not written
  std::vector<std::string> files;   // merged after good.csv
  std::string message;              // all of standard error after "qelmerge: "
};

// Each case merges good.csv with one bad input and requires exit status 1, the exact message, and
// an earlier output and folder left as they were.
TEST_F(QelMergeProgram, RefusesFilesThatDoNotAddUpAndWritesNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  // Also three bins, but 20 wide, so wide.csv has as many rows as good.csv and differs in the bin
  // edges alone.
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  // Lines 2-6: the whole array from underflow to overflow; 7-11 flange 3; 12-16 flange 7.
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  efficiency({"run.root"}, "wide.txt", 0, -1, "wide.csv");
  const std::string good = read_file(dir_.path() / "good.csv");
  // The cases address rows by number, so the layout is checked first: a header and three blocks of
  // underflow, three bins and overflow make 1 + 3 * 5 = 16 lines.
  ASSERT_EQ(lines_of(good).size(), 16u);
  ASSERT_EQ(lines_of(good)[4], "Eff,all,20,30,10,5,0.5,0.1951821169914687,0.1951821169914687");
  std::filesystem::create_directory(dir_.path() / "folder.csv");

  const std::string other_header = replaced(good, "bin_low,bin_high", "low,high");
  // The last five characters include the final newline. The text is cut directly because lines_of
  // and joined would put the newline back.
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
           "', found 'name,flange,low,high,total,passed,efficiency,error_low,error...'"},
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
    // Written anew for each case, so a merge that empties or replaces its output before it has
    // checked the inputs shows up below.
    dir_.write("merged.csv", "earlier merge\n");
    if (c.part) dir_.write("part.csv", *c.part);
    // Taken after the inputs are written, so any difference afterwards comes from qelmerge, such
    // as a temporary file.
    const auto before = folder_contents();
    // good.csv comes first and is what the other file is compared with, so the messages find fault
    // with the second file and cite good.csv for what was expected.
    std::vector<std::string> args = {"-O", "merged.csv", "good.csv"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), "earlier merge\n");
    EXPECT_EQ(folder_contents(), before);
    // Keeps one case's part from lying in the folder during the next. For cases that wrote none,
    // remove only returns false.
    std::filesystem::remove(dir_.path() / "part.csv");
  }
}

// The input is valid and only the output's folder does not exist, so the failure comes from
// writing.
TEST_F(QelMergeProgram, AnOutputThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  const auto before = folder_contents();
  const auto result = run(QELMERGE_PATH, {"-O", "nofolder/merged.csv", "good.csv"});
  EXPECT_EQ(result.exit_status, 1);
  // Only the start of the message is fixed; whatever follows the file name is left open.
  EXPECT_EQ(result.err.rfind("qelmerge: cannot write results file 'nofolder/merged.csv'", 0), 0u)
      << result.err;
  EXPECT_EQ(folder_contents(), before);
}

TEST_F(QelMergeProgram, BadCommandLinesExitWithTwoAndHelpWithZero) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  // In turn: no output, no input, an unknown option on an otherwise complete line, and -O without
  // its value. good.csv exists and is valid, so only the command line can be refused.
  const std::vector<std::vector<std::string>> bad = {
      {"good.csv"}, {"-O", "merged.csv"}, {"--bogus", "-O", "merged.csv", "good.csv"}, {"-O"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.front());
    const auto result = run(QELMERGE_PATH, args);
    // 2 marks a command line that cannot be used, where refused files give 1.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("qelmerge: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("Run with --help for the options."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "merged.csv"));
  }
  // Each of these works alone, without -O or inputs, and prints to standard output.
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    const auto result = run(QELMERGE_PATH, {flag});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("qelmerge"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
