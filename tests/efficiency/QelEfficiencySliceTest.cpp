// The built qelefficiency program's farm side: the slice record beside a slice
// run's results, the chain saved and frozen (--save-chain, --chain), and the
// check that stops before the pass (--check).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FolderTest.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramResult;
using testing_support::read_file;
using testing_support::RunOptions;
using testing_support::TempDir;

// Runs the qelefficiency program on two small trees of known entries and compares its exit status,
// messages and output files with values worked out here. The free helpers rebuild, from the files
// on disk, the hash, UUID, size and modification time that a record must name. The fixture writes
// its inputs before each test, runs the program in that folder and joins the helpers' lines into
// the expected chain text. Those lines describe the files as they are at the moment of the call,
// so an input must not be rewritten between the program's run and the comparison.
const char* const kHeader = testing_support::kSampleBranches;

// `n` entries of energy `energy`, seen by flange 3, passed.
std::string tree_of(int n, int energy) {
  // With n = 0 the text is the branch header alone. The five numbers of a row must keep to the
  // order of the header's branches.
  std::string text = kHeader;
  for (int i = 0; i < n; ++i) text += std::to_string(energy) + " 1 0 1 3\n";
  return text;
}

std::string hex64(unsigned long long value) {
  // Sixteen hex digits and the terminating NUL. The zero padding keeps small values at full width:
  // 255 gives 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return text;
}

// XXH64 (seed 0) of a file's bytes, as the record writes it.
std::string file_hash(const fs::path& path) {
  const std::string bytes = read_file(path);
  return hex64(XXH64(bytes.data(), bytes.size(), 0));
}

// The UUID of a small-layout ROOT file: the 16 bytes after its 2-byte UUID
// version at byte 45 of the header.
std::string uuid_of(const fs::path& path) {
  const std::string bytes = read_file(path);
  std::string text;
  // The first UUID byte is at 45 + 2 = 47. Dashes after bytes 3, 5, 7 and 9 give the usual
  // 8-4-4-4-12 grouping, and at() throws if the file ends before byte 62.
  for (int i = 0; i < 16; ++i) {
    char hex[3];
    // Without the cast a byte from 0x80 up could be sign-extended where char is signed, and print
    // as ffffff80 cut to its first two digits.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes.at(47 + i)));
    text += hex;
    if (i == 3 || i == 5 || i == 7 || i == 9) text += '-';
  }
  return text;
}

// The record's input line of a file, from what the system says of it.
std::string input_line(const fs::path& path, int entries, const std::string& uuid,
                       const std::string& given) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  // Whole nanoseconds since the epoch. The seconds are widened before the multiplication, so the
  // product is formed in 64 bits.
  const long long mtime =
      static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
  return "input " + std::to_string(entries) + " " + std::to_string(fs::file_size(path)) + " " +
         std::to_string(mtime) + " " + uuid + " " + given + "\n";
}

// Entries counted in the whole-array rows of the CSV (under- and overflow too).
unsigned long entries_counted(const std::string& csv) {
  // The sum runs over the rows of every efficiency in the CSV, so it equals the number of entries
  // only while the definitions hold a single efficiency without a selection, as eff.txt does here.
  unsigned long sum = 0;
  std::size_t at = csv.find('\n') + 1;
  while (at < csv.size()) {
    const std::size_t end = csv.find('\n', at);
    const std::string row = csv.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Only text followed by a comma becomes a field, so the last field of a row is dropped.
    // "a,all,c,d,5,6" gives five fields, and the count is still at index 4.
    for (std::size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
      fields.push_back(row.substr(from, comma - from));
    if (fields.size() >= 5 && fields[1] == "all") sum += std::stoul(fields[4]);
  }
  return sum;
}

// Fixture with a chain of ten entries: 0 to 3 lie in run1.root at energy 5, 4 to 9 in run2.root at
// energy 15. With 3 bins from 0 to 30 the two files fill different bins, so a slice that takes the
// wrong entries changes the CSV. Flange 7 is defined but sees nothing.
class QelEfficiencySlice : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
    dir_.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
    testing_support::write_tree(dir_, "run1.root", tree_of(4, 5));
    testing_support::write_tree(dir_, "run2.root", tree_of(6, 15));
  }

  // qelefficiency with `args`, in the folder.
  ProgramResult run(const std::vector<std::string>& args) const {
    // The qualified name is needed because this run() hides the base class's, which takes the
    // program's path as well.
    return FolderTest::run(QELEFFICIENCY_PATH, args);
  }

  // Takes its arguments by value and appends the detector and definition files, so callers may
  // give their own options in any number first.
  std::vector<std::string> with_inputs(std::vector<std::string> args) const {
    for (const char* word : {"-D", "exogam.txt", "-E", "eff.txt"}) args.push_back(word);
    return args;
  }

  fs::path at(const std::string& name) const { return dir_.path() / name; }

  // The chain lines of the record for run1.root and run2.root.
  std::string chain_lines() const {
    // The total is 4 + 6. The order of the two input lines is the chain's order, so this text fits
    // only runs that read run1.root before run2.root, and only while both files are as SetUp wrote
    // them.
    return "tree SimulatedTree\nentries 10\n" +
           input_line(at("run1.root"), 4, uuid_of(at("run1.root")), "run1.root") +
           input_line(at("run2.root"), 6, uuid_of(at("run2.root")), "run2.root");
  }
};

// Rebuilds the fixed part of the record line by line and compares it byte for byte, for the CSV
// and the ROOT results of one run.
TEST_F(QelEfficiencySlice, ASliceRunWritesItsRecordBesideEachResultsFile) {
  struct Case {
    std::vector<std::string> slice;
    unsigned long first, end;
  };
  // Entries 2 to 7 cross from the first file into the second; a slice over the
  // whole chain is a slice all the same.
  const Case cases[] = {
      {{"-F", "2", "-L", "6"}, 2, 8}, {{"-F", "0"}, 0, 10}, {{"-L", "20"}, 0, 10}};
  // The expected range is half open and cut to the chain: -F 2 -L 6 gives 2 to 8, a missing -F
  // starts at 0, and -L 20 ends at 10. The cases share their output names, so each run has to
  // replace the results and records of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slice[0] + " " + c.slice[1]);
    auto args = with_inputs(
        {"-I", "run1.root", "-I", "run2.root", "-O", "part.csv", "--root-output", "part.root"});
    args.insert(args.end(), c.slice.begin(), c.slice.end());
    const auto result = run(args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // For the range 2 to 8 this is 6 entries: 2 from run1.root and 4 from run2.root.
    EXPECT_EQ(entries_counted(read_file(at("part.csv"))), c.end - c.first);
    const std::string tail = "definitions " + file_hash(at("eff.txt")) + " eff.txt\n" +
                             "detectors " + file_hash(at("exogam.txt")) + " exogam.txt\n" +
                             "histograms Efficiency\n";
    const std::string range =
        "range " + std::to_string(c.first) + " " + std::to_string(c.end) + "\n";
    // The two records differ here only in the hash of the results file they stand beside.
    for (const char* results : {"part.csv", "part.root"}) {
      SCOPED_TRACE(results);
      // Then the exact sums of x of the bins (their values: QelEfficiencyMeans).
      const std::string record = read_file(at(std::string(results) + ".slice"));
      const std::string facts = "# qelefficiency slice 1\n" + chain_lines() + tail + "results " +
                                file_hash(at(results)) + "\n" + range + "means exact\n";
      EXPECT_EQ(record.substr(0, facts.size()), facts);
      // EXPECT_EQ does not stop the test, so the record may be shorter than the facts here. The
      // minimum then yields an empty rest, where substr would throw for a start past the end.
      std::istringstream sums(record.substr(std::min(facts.size(), record.size())));
      for (std::string line; std::getline(sums, line);) EXPECT_EQ(line.rfind("xsums ", 0), 0u);
    }
  }
}

TEST_F(QelEfficiencySlice, TheRecordLeavesTheResultsAsOneRunWritesThem) {
  // A slice over the whole chain counts what one run counts: the same bytes.
  ASSERT_EQ(run(with_inputs({"-I", "run1.root", "-I", "run2.root", "-O", "one.csv"})).exit_status,
            0);
  // -F 0 alone makes this a slice run without leaving out any entry.
  ASSERT_EQ(run(with_inputs({"-I", "run1.root", "-I", "run2.root", "-O", "part.csv", "-F", "0"}))
                .exit_status,
            0);
  EXPECT_EQ(read_file(at("part.csv")), read_file(at("one.csv")));
  EXPECT_FALSE(fs::exists(at("one.csv.slice")));
  EXPECT_TRUE(fs::exists(at("part.csv.slice")));
}

TEST_F(QelEfficiencySlice, ARunWithoutSliceRemovesAStaleRecordAndAFailedOneKeepsIt) {
  // Both records are planted before any run, so the same two files show first that a failure
  // leaves them and then that a success removes them.
  dir_.write("part.csv.slice", "stale\n");
  dir_.write("part.root.slice", "stale\n");
  // A failed run installs nothing, removes nothing.
  auto failed =
      run({"-E", "eff.txt", "-I", "none.root", "-O", "part.csv", "--root-output", "part.root"});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(read_file(at("part.csv.slice")), "stale\n");
  // This run has neither -F nor -L, so it gets no record. An old one left in place would stand
  // beside results it does not describe.
  const auto result =
      run({"-E", "eff.txt", "-I", "run1.root", "-O", "part.csv", "--root-output", "part.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(fs::exists(at("part.csv")));
  EXPECT_FALSE(fs::exists(at("part.csv.slice")));
  EXPECT_FALSE(fs::exists(at("part.root.slice")));
}

TEST_F(QelEfficiencySlice, ASliceWrittenToADeviceSaysItGetsNoRecord) {
  const auto result = run({"-E", "eff.txt", "-I", "run1.root", "-O", "/dev/null", "-F", "1"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err,
            "qelefficiency: warning: /dev/null: not a regular file, so no slice record is written "
            "beside it: qelmerge cannot check that this part belongs to its pass\n");
  EXPECT_FALSE(fs::exists("/dev/null.slice"));
}

// A pipe's bytes cannot be read again to be hashed: a slice run refuses it.
TEST_F(QelEfficiencySlice, ASliceRunRefusesDefinitionsFromAPipe) {
  // Calls run_program directly because the fixture's run() takes no standard input. The working
  // folder must then be set by hand, or the relative names would not be found in the test's
  // folder.
  RunOptions options;
  options.workdir = dir_.path().string();
  options.stdin_text = "Efficiency Eff Energy 3 0 30 FullEnergy\n";
  const auto result = testing_support::run_program(
      QELEFFICIENCY_PATH, {"-E", "/dev/stdin", "-I", "run1.root", "-O", "part.csv", "-F", "0"},
      options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelefficiency: /dev/stdin: a slice run (--first, --limit) records the bytes of its "
            "efficiency file in the slice record: give a regular file\n");
  EXPECT_FALSE(fs::exists(at("part.csv")));
  EXPECT_FALSE(fs::exists(at("part.csv.slice")));
}

TEST_F(QelEfficiencySlice, SaveChainWritesTheExpandedChainAndRunsNoPass) {
  // The pattern must come out as run1.root, then run2.root, since the expected text lists them in
  // that order.
  const auto result = run({"-I", "run*.root", "--save-chain", "chain.txt"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read_file(at("chain.txt")), "# qelefficiency chain 1\n" + chain_lines());
  EXPECT_FALSE(fs::exists(at("efficiency.csv")));
}

TEST_F(QelEfficiencySlice, AFrozenChainGivesTheRunOfItsFiles) {
  ASSERT_EQ(run({"-I", "run1.root", "-I", "run2.root", "--save-chain", "chain.txt"}).exit_status,
            0);
  ASSERT_EQ(run(with_inputs({"-I", "run1.root", "-I", "run2.root", "-O", "direct.csv", "-F", "3",
                             "-L", "5"}))
                .exit_status,
            0);
  // -F 3 -L 5 covers entries 3 to 7, one from run1.root and four from run2.root, so the frozen
  // chain has to place the file boundary just as the direct one does.
  const auto result =
      run(with_inputs({"--chain", "chain.txt", "-O", "frozen.csv", "-F", "3", "-L", "5"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(read_file(at("frozen.csv")), read_file(at("direct.csv")));
  // The same chain, files, definitions and range: the same record.
  EXPECT_EQ(read_file(at("frozen.csv.slice")), read_file(at("direct.csv.slice")));
  const auto count = run({"--chain", "chain.txt", "--count"});
  EXPECT_EQ(count.exit_status, 0) << count.err;
  EXPECT_EQ(count.out, "10\n");
}

TEST_F(QelEfficiencySlice, AFrozenChainRefusesFilesThatChangedBeforeAnythingIsRead) {
  struct Case {
    const char* what;
    void (*change)(const TempDir&);
    const char* message;
  };
  // The first two messages stop where sizes or times would follow, as those vary between runs.
  // Only their start is compared below.
  const Case cases[] = {
      {"replaced by a longer file",
       [](const TempDir& d) { testing_support::write_tree(d, "run2.root", tree_of(9, 15)); },
       "qelefficiency: run2.root: changed since the chain was saved in chain.txt (size "},
      {"touched",
       [](const TempDir& d) {
         // Moves the time back an hour and leaves size and content alone, so the modification time
         // is the one thing that can give the change away.
         fs::last_write_time(d.path() / "run1.root",
                             fs::last_write_time(d.path() / "run1.root") - std::chrono::hours(1));
       },
       "qelefficiency: run1.root: changed since the chain was saved in chain.txt (modified at "},
      {"missing", [](const TempDir& d) { fs::remove(d.path() / "run2.root"); },
       "qelefficiency: run2.root: missing since the chain was saved in chain.txt; save the chain "
       "again and rerun every slice\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: fresh files undo the change of the case before, the chain is saved from
    // them, and only then is one of them changed.
    testing_support::write_tree(dir_, "run1.root", tree_of(4, 5));
    testing_support::write_tree(dir_, "run2.root", tree_of(6, 15));
    ASSERT_EQ(run({"-I", "run1.root", "-I", "run2.root", "--save-chain", "chain.txt"}).exit_status,
              0);
    c.change(dir_);
    // Stands in for results of an earlier run, which a refused chain must leave as they were.
    dir_.write("part.csv", "earlier results\n");
    const auto result = run(with_inputs({"--chain", "chain.txt", "-O", "part.csv", "-F", "0"}));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "") << "the pass started";
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("save the chain again and rerun every slice"), std::string::npos);
    EXPECT_EQ(read_file(at("part.csv")), "earlier results\n");
    EXPECT_FALSE(fs::exists(at("part.csv.slice")));
  }
}

TEST_F(QelEfficiencySlice, TheChainAndInputOptionsExcludeEachOther) {
  ASSERT_EQ(run({"-I", "run1.root", "--save-chain", "chain.txt"}).exit_status, 0);
  // The first two cases give a chain together with -I or -T. The last two lack a companion:
  // --save-chain has no input, --check no definitions. Exit status 2 sets these command line
  // errors apart from the runs that fail with 1.
  const std::vector<std::vector<std::string>> cases = {
      {"-E", "eff.txt", "--chain", "chain.txt", "-I", "run1.root"},
      {"-E", "eff.txt", "--chain", "chain.txt", "-T", "OtherTree"},
      {"--save-chain", "again.txt"},
      {"--check", "-I", "run1.root"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const auto result = run(args);
    EXPECT_EQ(result.exit_status, 2) << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(at("efficiency.csv")));
    EXPECT_FALSE(fs::exists(at("again.txt")));
  }
}

TEST_F(QelEfficiencySlice, ABrokenChainRecordNamesItsLine) {
  // A valid record of four lines, from which the cases below are cut.
  const std::string good = "# qelefficiency chain 1\ntree SimulatedTree\nentries 4\n" +
                           input_line(at("run1.root"), 4, uuid_of(at("run1.root")), "run1.root");
  struct Case {
    std::string text;
    const char* where;
  };
  // The first line is 24 characters with its newline, so substr(24) starts at "tree". The cases
  // are: the wrong kind of record, a line too many, a total that disagrees with its input (found
  // at the last line, 4), a missing final newline, and a size that is no number.
  const Case cases[] = {
      {"# qelefficiency slice 1\n" + good.substr(24), "chain.txt:1: "},
      {good + "entries 4\n", "chain.txt:5: "},
      {"# qelefficiency chain 1\ntree SimulatedTree\nentries 5\n" + good.substr(good.find("input")),
       "chain.txt:4: the inputs' entries add up to 4, not 5"},
      {good.substr(0, good.size() - 1), "chain.txt:4: "},
      {"# qelefficiency chain 1\ntree SimulatedTree\nentries 4\ninput 4 x 1 - run1.root\n",
       "chain.txt:4: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir_.write("chain.txt", c.text);
    const auto result = run({"-E", "eff.txt", "--chain", "chain.txt"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err.rfind(std::string("qelefficiency: ") + c.where, 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(at("efficiency.csv")));
  }
}

TEST_F(QelEfficiencySlice, CheckSaysWhatAPassWouldCountAndWritesNothing) {
  const auto result = run(with_inputs({"-I", "run1.root", "-I", "run2.root", "--check",
                                       "--root-output", "r.root", "--save-chain", "chain.txt"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out,
            "qelefficiency: check passed: 10 entries in 2 files, 1 efficiency, 2 flanges\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(at("chain.txt")), "# qelefficiency chain 1\n" + chain_lines());
  // Comparing the whole folder listing shows that neither r.root nor a CSV nor a leftover file was
  // made. The chain file is the one output that --check still writes when asked.
  EXPECT_EQ(
      testing_support::file_names(dir_.path()),
      (std::vector<std::string>{"chain.txt", "eff.txt", "exogam.txt", "run1.root", "run2.root"}));
}

TEST_F(QelEfficiencySlice, CheckFailsAsTheRunWouldBeforeItsPass) {
  dir_.write("bad-eff.txt", "Efficiency Eff Energy 3 0 30 Missing\n");
  // One entry with no Flange branch. The run can still count the whole array, so it warns and
  // succeeds.
  testing_support::write_tree(dir_, "noflange.root", "Energy/D:FullEnergy/I\n5 1\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;  // start of standard error
  };
  const Case cases[] = {
      {"a branch missing",
       {"-E", "bad-eff.txt", "-I", "run1.root"},
       1,
       "qelefficiency: run1.root: tree 'SimulatedTree': branch 'Missing'"},
      {"a results folder missing",
       {"-E", "eff.txt", "-I", "run1.root", "-O", "nope/r.csv"},
       1,
       "qelefficiency: nope/r.csv: cannot write the results file"},
      {"a missing input", {"-E", "eff.txt", "-I", "none.root"}, 1, "qelefficiency: none.root: "},
      {"the warning of a run without Flange",
       {"-D", "exogam.txt", "-E", "eff.txt", "-I", "noflange.root"},
       0,
       "qelefficiency: warning: noflange.root: tree 'SimulatedTree' has no integer branch "
       "'Flange'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto args = c.args;
    args.push_back("--check");
    // Taken after the extra inputs are written and before the run, so any file the check creates
    // shows up as a difference.
    const auto before = testing_support::file_names(dir_.path());
    const auto result = run(args);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(testing_support::file_names(dir_.path()), before);
    // Only the case without Flange gets here. It reports 0 flanges although exogam.txt defines
    // two, and its single entry and file call for the singular words.
    if (c.status == 0) {
      EXPECT_EQ(result.out,
                "qelefficiency: check passed: 1 entry in 1 file, 1 efficiency, 0 flanges\n");
    }
  }
}

}  // namespace
