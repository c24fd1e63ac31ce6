// The built qelmerge program on CSV results files written by the built
// qelefficiency: merged slices against one run over the whole chain, and every
// file and output it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CsvRefusals.h"
#include "CsvText.h"
#include "QelMergeProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using merge_tests::QelMergeProgram;
using testing_support::counted_tree;
using testing_support::kResultsHeader;
using testing_support::line_range;
using testing_support::lines_of;
using testing_support::read_file;
using testing_support::replaced;
using testing_support::varied_tree;
using testing_support::with_field;
using testing_support::write_tree;

TEST_F(QelMergeProgram, MergedSlicesEqualOneRunOverTheChainInAnyOrder) {
  // 75 entries in three files; slices of 17 cross the files' boundaries, and
  // the last slice, past the end of the chain, treats nothing.
  write_tree(dir_, "run1.root", varied_tree(30, 0));
  write_tree(dir_, "run2.root", varied_tree(20, 30));
  write_tree(dir_, "run3.root", varied_tree(25, 50));
  const std::vector<std::string> chain = {"run1.root", "run2.root", "run3.root"};
  // The reference: one run over the 75 entries, which the merged slices must reproduce byte for
  // byte.
  efficiency(chain, "eff.txt", 0, -1, "whole.csv");
  std::vector<std::string> parts;
  // The slices start at 0, 17, 34, 51, 68 and 85. Those at 17 and 34 run over the file boundaries
  // at entries 30 and 50, the one at 68 finds only 7 entries, and the one at 85 finds none.
  for (int slice = 0; slice < 6; ++slice) {
    parts.push_back("part" + std::to_string(slice) + ".csv");
    efficiency(chain, "eff.txt", slice * 17, 17, parts.back());
  }
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // Without rows for single flanges the comparison below would check only the rows of the whole
  // array.
  ASSERT_NE(whole.find("\nEff,3,"), std::string::npos) << "the fixture has per-flange rows";

  // Given order, reversed, and rotated by two. Reversed puts the slice without entries first, so
  // the merge must also be able to start from empty counts. The three orders begin with different
  // files, which makes the first name a usable trace label.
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
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
  }

  // One file merges to itself (a slice of the chain: allowed incomplete).
  const auto result = run(QELMERGE_PATH, {"-O", "single.csv", "--allow-incomplete", "part1.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(dir_.path() / "single.csv"), read_file(dir_.path() / "part1.csv"));
}

// 18446744073709551614 + 1 is 2^64 - 1, the largest count that fits, so this sum must pass where
// one more would be refused.
TEST_F(QelMergeProgram, AddsCountsUpToTheLargest64BitOne) {
  const std::string head = std::string(kResultsHeader) + "\nE,all,-inf,0,0,0,,,\n";
  const std::string tail = "E,all,10,inf,0,0,,,\n";
  dir_.write("a.csv", head + "E,all,0,10,18446744073709551614,0,0,0,1e-19\n" + tail);
  dir_.write("b.csv", head + "E,all,0,10,1,1,1,0.5,0\n" + tail);
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "a.csv", "b.csv"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Index 2 is the row of [0, 10), after the header and the underflow. The efficiency is 1 /
  // 18446744073709551615, about 5.42e-20. The compared prefix stops there, so the errors after it
  // are left open.
  EXPECT_EQ(lines_of(read_file(dir_.path() / "merged.csv"))
                .at(2)
                .rfind("E,all,0,10,18446744073709551615,1,5.421010862427522e-20,", 0),
            0u)
      << read_file(dir_.path() / "merged.csv");
}

TEST_F(QelMergeProgram, RefusesFilesThatDoNotAddUpAndWritesNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  // Lines 2-6: the whole array from underflow to overflow; 7-11 flange 3; 12-16 flange 7.
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  efficiency({"run.root"}, "wide.txt", 0, -1, "wide.csv");
  const std::string good = read_file(dir_.path() / "good.csv");
  // 16 lines are the header and three blocks of five rows: underflow, three bins, overflow. The
  // refusal cases edit rows by line number, so a different layout must stop the test here.
  ASSERT_EQ(lines_of(good).size(), 16u);
  // Several cases edit this row or quote its values, and one replaces its text literally, so it is
  // pinned to the last digit.
  ASSERT_EQ(lines_of(good)[4],
            "Eff,all,20,30,10,5,0.5,0.1951821169914687,0.1951821169914687,25,25");
  // Opening a folder as a results file gives another system error than a missing file, and the
  // table has a case for each.
  std::filesystem::create_directory(dir_.path() / "folder.csv");

  for (const auto& c : merge_tests::csv_refusal_cases(good)) {
    SCOPED_TRACE(c.what);
    // An output from an earlier merge shows whether a refused merge touches it; it must still hold
    // this text afterwards.
    dir_.write("merged.csv", "earlier merge\n");
    if (c.part) dir_.write("part.csv", *c.part);
    // Taken after the inputs are in place, so any difference after the run, such as a leftover
    // temporary file, comes from qelmerge.
    const auto before = folder_contents();
    std::vector<std::string> args = {"-O", "merged.csv", "good.csv"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), "earlier merge\n");
    EXPECT_EQ(folder_contents(), before);
    // Keeps one case's part from staying around for the next. For cases that wrote none, remove()
    // just returns false.
    std::filesystem::remove(dir_.path() / "part.csv");
  }
}

TEST_F(QelMergeProgram, AnOutputThatCannotBeWrittenFailsAndLeavesNoTemporaryFile) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  const auto before = folder_contents();
  const auto result = run(QELMERGE_PATH, {"-O", "nofolder/merged.csv", "good.csv"});
  EXPECT_EQ(result.exit_status, 1);
  // Only the start is compared, which leaves the reason that follows it open.
  EXPECT_EQ(result.err.rfind("qelmerge: nofolder/merged.csv: cannot write the results file", 0), 0u)
      << result.err;
  EXPECT_EQ(folder_contents(), before);
}

struct OutputRefusal {
  const char* what;
  std::vector<std::string> args;
  std::string message;  // all of standard error after "qelmerge: "
};

// An output may name an input through another spelling, a hard link or a symbolic link, so
// comparing the names alone would not be enough. The later cases give definitions that do not
// match the parts. Each case must fail before anything is written, so the inputs and the earlier
// output are checked after every run.
TEST_F(QelMergeProgram, RefusesOutputsThatAreInputsAndDefinitionsOfOtherPartsWritingNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  dir_.write("other.txt", "Efficiency Other Energy 3 0 30 FullEnergy\n");
  dir_.write("more.txt",
             "Efficiency Eff Energy 3 0 30 FullEnergy\nEfficiency Angle Theta 4 0 3.2 "
             "FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  // A second name for the same file: writing to link.root in place would overwrite good.csv,
  // though the two paths have nothing in common.
  std::filesystem::create_hard_link(dir_.path() / "good.csv", dir_.path() / "link.root");
  // The target is relative to the link's own folder and does not exist yet, so opening the link
  // for writing would create fresh.csv.
  std::filesystem::create_symlink("fresh.csv", dir_.path() / "fresh.root");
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
  // Same name and bins as eff3.txt; only the x branch differs. The ROOT part is what the branch is
  // checked against, so this case needs good.root beside good.csv.
  dir_.write("theta.txt", "Efficiency Eff Theta 3 0 30 FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.root");
  cases.push_back({"definitions of another x branch than a ROOT part's",
                   {"-O", "merged.csv", "-E", "theta.txt", "good.csv", "good.root"},
                   "theta.txt:1: efficiency 'Eff' has the x branch 'Theta' where good.root has "
                   "'Energy': give the -E file the parts were counted with"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written before each case, so merged.csv already exists when the first case names it twice,
    // unlike fresh.csv, which is never created.
    dir_.write("merged.csv", "earlier merge\n");
    const auto before = folder_contents();
    const auto result = run(QELMERGE_PATH, c.args);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qelmerge: " + c.message + "\n");
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), "earlier merge\n");
    // good.csv and eff3.txt are the inputs that some cases name as an output, so their contents
    // are checked as well as the folder.
    EXPECT_EQ(read_file(dir_.path() / "good.csv").rfind("name,flange,", 0), 0u);
    EXPECT_EQ(read_file(dir_.path() / "eff3.txt"), "Efficiency Eff Energy 3 0 30 FullEnergy\n");
    EXPECT_EQ(folder_contents(), before);
  }
}

// Exit status 2 marks a command line that cannot be used, as opposed to the 1 of a merge that was
// refused or failed. The bad lines lack an output, lack an input, hold an unknown option, or end
// before the value of -O.
TEST_F(QelMergeProgram, BadCommandLinesExitWithTwoAndHelpWithZero) {
  write_tree(dir_, "run.root", counted_tree());
  efficiency({"run.root"}, "eff.txt", 0, -1, "good.csv");
  const std::vector<std::vector<std::string>> bad = {
      {"good.csv"}, {"-O", "merged.csv"}, {"--bogus", "-O", "merged.csv", "good.csv"}, {"-O"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.front());
    const auto result = run(QELMERGE_PATH, args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("qelmerge: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("Run with --help for the options."), std::string::npos);
    // No earlier merged.csv is written in this test, so its mere existence would mean that a bad
    // command line produced output.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "merged.csv"));
  }
  // These work without -O or an input, and their text goes to standard output, leaving standard
  // error empty.
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    const auto result = run(QELMERGE_PATH, {flag});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("qelmerge"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
