// Where the results go, and what they must never replace: a symbolic link such
// as /dev/stdout is written through, never renamed over; a results file that is
// one of the run's own files is refused before anything is read; the results
// file is created before the pass; a replaced file keeps its permission bits;
// a closed standard output does not lose the results.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

// posix_spawn takes the child's environment as an argument, so run_with_closed_stdout passes this
// one on. The declaration stands outside the unnamed namespace because inside it the name would
// mean a different variable, not the C library's.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// The first line declares the columns and the two entries follow. Under "Eff Energy 3 0 30
// FullEnergy" the bins are 10 wide: energy 5 falls in 0-10 with FullEnergy 0 (total 1, passed 0),
// and energy 15 in 10-20 with FullEnergy 1 (total 1, passed 1). The rows expected below follow
// from these values, so a change here changes them too.
const char* const kTree = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n5 1 0 0 7\n15 1 0 1 3\n";
// Tests compare this with the start of a results file by rfind(kHeader, 0) == 0, which looks at
// position 0 alone. The line end is part of it, so a further column would fail them.
const char* const kHeader =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
    "x_mean_passed\n";

// lstat looks at the link itself; stat would follow it and report the type of its target. A path
// that does not exist gives false, like a path that is no link.
bool is_link(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Runs `program args...` with its standard output sent to `stdout_file`
// (truncated first), as `program args > stdout_file` in a shell does.
testing_support::ProgramResult run_to_file(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const fs::path& stdout_file,
                                           const std::string& workdir) {
  // With sh -c the word after the script becomes $0, here the program, and the next becomes $1,
  // the file. The file is saved in `out` before shift drops it, so "$@" is then the program's
  // arguments alone. Quoting keeps names with spaces whole, and exec puts the program in the
  // shell's place, so the exit status is its own.
  std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$0\" \"$@\" > \"$out\"", program,
                                    stdout_file.string()};
  shell.insert(shell.end(), args.begin(), args.end());
  testing_support::RunOptions options;
  options.workdir = workdir;
  // The redirection takes effect inside the shell, so the program's output lands in the file and
  // not in the result's `out`; standard error is not redirected and is still found in `err`.
  return run_program("/bin/sh", shell, options);
}

// One program told to write to /dev/stdout. `name` becomes part of the test's name, so it must be
// unique in the suite and hold letters, digits or underscores only.
struct LinkCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // with -O/-o /dev/stdout
  std::string expected_start;     // what the redirected file holds from its first CSV byte
};

// GoogleTest prints a parameter with this operator when it lists or reports a test; without it the
// report would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LinkCase& c) {
  return out << c.name;
}

class ResultsToStandardOutput : public ::testing::TestWithParam<LinkCase> {};

// /dev/stdout is a symbolic link; with standard output on a regular file the
// results once went to a temporary file in /dev that replaced the link.
TEST_P(ResultsToStandardOutput, FollowTheLinkIntoTheRedirectedFile) {
  const LinkCase& c = GetParam();
  if (!is_link("/dev/stdout")) GTEST_SKIP() << "/dev/stdout is no symbolic link here";
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir.write("hits.txt", "12 0 1 1\n");
  testing_support::write_tree(dir, "run.root", kTree);
  // Taken before the run, so that a temporary file left beside the link, or a link that has gone,
  // shows as a difference afterwards.
  const std::string dev_before = robustness::folder_listing("/dev");

  const auto result = run_to_file(c.program, c.args, dir.path() / "captured", dir.path().string());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(is_link("/dev/stdout")) << "the link was replaced";
  EXPECT_EQ(robustness::folder_listing("/dev"), dev_before) << "a file was left in /dev";
  const std::string captured = read_file(dir.path() / "captured");
  // Other output may come ahead of the data in the captured file, so the start is searched for and
  // not assumed to be byte 0. The first 20 characters ("name,flange,bin_low," for qelefficiency)
  // are enough to find it; the whole text is then compared from there, so a later difference is
  // reported with the text around it.
  const auto start = captured.find(c.expected_start.substr(0, 20));
  ASSERT_NE(start, std::string::npos) << captured.substr(0, 300);
  EXPECT_EQ(captured.compare(start, c.expected_start.size(), c.expected_start), 0)
      << captured.substr(start, 300);
}

// The first row expected of qelefficiency is the range below the axis, -inf to 0: total 0 and
// passed 0, then five empty fields, as nothing can be computed from no entries. The second is the
// bin 0-10 with total 1, passed 0 and efficiency 0 from the entry of energy 5. The texts stop in
// the middle of a row, so the fields after that are not checked here.
INSTANTIATE_TEST_SUITE_P(
    Programs, ResultsToStandardOutput,
    ::testing::Values(
        LinkCase{"Qelefficiency",
                 QELEFFICIENCY_PROGRAM,
                 {"-E", "eff.txt", "-I", "run.root", "-O", "/dev/stdout"},
                 std::string(kHeader) + "Eff,all,-inf,0,0,0,,,,,\nEff,all,0,10,1,0,0,0,"},
        LinkCase{"InteractionGeometry",
                 INTERACTION_GEOMETRY_PROGRAM,
                 {"--table", BUILT_DATA_FILE, "--hits", "hits.txt", "-O", "/dev/stdout"},
                 "flange,crystal,segment,energy,depth_mm,theta_rad,theta_deg,angle_x_deg,"
                 "angle_y_deg,angle_z_deg,converged\n12,0,1,1,32.80321048957447,"},
        LinkCase{"GenerateSample",
                 GENERATE_SAMPLE_PROGRAM,
                 {"-n", "3", "--format", "text", "-o", "/dev/stdout"},
                 "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n"}),
    [](const ::testing::TestParamInfo<LinkCase>& test) { return std::string(test.param.name); });

// The status line of generate_sample goes to standard error when the data go
// to standard output: the redirected file holds the sample alone.
TEST(ResultsToStandardOutputFile, GenerateSampleKeepsItsStatusLineOutOfTheData) {
  TempDir dir;
  const auto result = run_to_file(GENERATE_SAMPLE_PROGRAM, {"-n", "4", "-o", "/dev/stdout"},
                                  dir.path() / "captured", dir.path().string());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Standard output went to the file, so a status line found in `err` can have come from standard
  // error alone.
  EXPECT_NE(result.err.find("wrote 4 entries"), std::string::npos) << result.err;
  const auto reference = dir.path() / "reference.txt";
  ASSERT_EQ(run_program(GENERATE_SAMPLE_PROGRAM, {"-n", "4", "-o", reference.string()}).exit_status,
            0);
  // The second run writes the same sample to a named file. Equality of the whole files shows that
  // no status text is mixed in and nothing is cut off; it relies on two runs with the same options
  // giving the same entries.
  EXPECT_EQ(read_file(dir.path() / "captured"), read_file(reference));
}

// A symbolic link named by -O stays a link: the file it leads to gets the results.
TEST(ResultsThroughALink, TheLinkStaysAndItsTargetGetsTheResults) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  dir.write("real.csv", "earlier results, longer than the new ones would be? no, shorter\n");
  // The target is relative, so the system resolves it from the folder that holds the link:
  // link.csv leads to real.csv beside it.
  fs::create_symlink("real.csv", dir.path() / "link.csv");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(QELEFFICIENCY_PROGRAM,
                                  {"-E", "eff.txt", "-I", "run.root", "-O", "link.csv"}, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(is_link(dir.path() / "link.csv"));
  const std::string csv = read_file(dir.path() / "real.csv");
  EXPECT_EQ(csv.rfind(kHeader, 0), 0u) << csv;
  // The header check puts the new results at the first byte; this one shows that the earlier text
  // does not survive behind them.
  EXPECT_EQ(csv.find("earlier"), std::string::npos) << csv;
  // The listing is exact: the link and its target are both there, and no temporary file remains.
  EXPECT_EQ(robustness::folder_listing(dir.path()), "eff.txt link.csv real.csv run.root ");
}

// --- Files the results must not replace, and inputs given twice ---

struct SameFileCase {
  const char* name;
  std::vector<std::string> args;  // the run's options; victim.* are the files at stake
  // What standard error must hold between "qelefficiency: " and the line end. The comparison is
  // exact, so the paths must be spelled as the command line or the chain record gives them.
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const SameFileCase& c) {
  return out << c.name;
}

class RunFilesMustDiffer : public ::testing::TestWithParam<SameFileCase> {};

// Each case runs in a fresh folder with the same set of files and aliases, and uses those it
// needs. The run must fail with one exact message, print nothing, and leave both the file contents
// and the folder listing as they were.
TEST_P(RunFilesMustDiffer, RefusedBeforeAnythingIsReadOrWritten) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  dir.write("victim.eff", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir.write("victim.det", "Exogam Flange 3 Distance 147\n");
  testing_support::write_tree(dir, "victim.root", kTree);
  // A hard link is a second name of equal standing: nothing in the path hard.root leads to
  // victim.root, so comparing names, even with links resolved, cannot show that they are one file.
  fs::create_hard_link(dir.path() / "victim.root", dir.path() / "hard.root");
  fs::create_symlink("victim.root", dir.path() / "soft.root");
  // Neither name can be looked up as an existing file, so a clash with -O r.csv has to be found
  // from where the link points.
  fs::create_symlink("r.csv", dir.path() / "dangling.root");  // r.csv does not exist yet
  // A chain record that lists the input twice (its identities are not yet checked).
  dir.write("twice.chain",
            "# qelefficiency chain 1\ntree SimulatedTree\nentries 2\ninput 1 1 1 - "
            "victim.root\ninput 1 1 1 - ./victim.root\n");
  const std::string root_before = read_file(dir.path() / "victim.root");
  // Taken after the whole set of files is in place, so the comparison at the end shows any file
  // the refused run left, such as a temporary one or r.csv.
  const std::string listing = robustness::folder_listing(dir.path());

  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(QELEFFICIENCY_PROGRAM, c.args, options);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_EQ(result.out, "") << "nothing was started";
  EXPECT_EQ(result.err, "qelefficiency: " + c.message + "\n");
  robustness::expect_error_form(result.err, "qelefficiency");
  EXPECT_EQ(read_file(dir.path() / "victim.root"), root_before);
  EXPECT_EQ(read_file(dir.path() / "victim.eff"), "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  EXPECT_EQ(read_file(dir.path() / "victim.det"), "Exogam Flange 3 Distance 147\n");
  EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
}

// Ends the messages for an output that names one of the run's own files. It is a std::string so
// that the cases can join it to a literal with +. For -O hard.root the full text is "hard.root: -O
// names the same file as -I 'victim.root'" followed by this.
const std::string kReplace = ": the results would replace it; name another results file";
const std::string kTwice =
    ": its entries would be counted twice; give it once, or add --allow-repeated-input to chain "
    "it again";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFilesMustDiffer,
    ::testing::Values(
        SameFileCase{
            "ChainRecordListsAFileTwice",
            {"-E", "victim.eff", "--chain", "twice.chain", "-O", "r.csv"},
            "./victim.root: the same file as the chain record's input 'victim.root'" + kTwice},
        SameFileCase{"OutputIsTheInput",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "victim.root"},
                     "victim.root: -O names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"OutputIsTheInputThroughDot",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "./victim.root"},
                     "./victim.root: -O names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"OutputIsAHardLinkOfTheInput",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "hard.root"},
                     "hard.root: -O names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"OutputIsASymbolicLinkToTheInput",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "soft.root"},
                     "soft.root: -O names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"OutputIsTheEfficiencyFile",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "victim.eff"},
                     "victim.eff: -O names the same file as -E 'victim.eff'" + kReplace},
        SameFileCase{
            "OutputIsTheDetectorFile",
            {"-D", "victim.det", "-E", "victim.eff", "-I", "victim.root", "-O", "victim.det"},
            "victim.det: -O names the same file as -D 'victim.det'" + kReplace},
        SameFileCase{
            "RootOutputIsTheInput",
            {"-E", "victim.eff", "-I", "victim.root", "--root-output", "./victim.root"},
            "./victim.root: --root-output names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"RootOutputIsTheEfficiencyFile",
                     {"-E", "victim.eff", "-I", "victim.root", "--root-output", "victim.eff"},
                     "victim.eff: --root-output names the same file as -E 'victim.eff'" + kReplace},
        SameFileCase{"RootOutputIsTheDetectorFile",
                     {"-D", "victim.det", "-E", "victim.eff", "-I", "victim.root", "--root-output",
                      "victim.det"},
                     "victim.det: --root-output names the same file as -D 'victim.det'" + kReplace},
        // Neither file exists yet: the same folder and name are the same file.
        SameFileCase{
            "RootOutputIsTheOutputThroughDot",
            {"-E", "victim.eff", "-I", "victim.root", "-O", "r.csv", "--root-output", "./r.csv"},
            "./r.csv: --root-output names the same file as -O 'r.csv': one would replace "
            "the other; give two files"},
        // Written through the link, the ROOT file would become r.csv, which the CSV replaces.
        SameFileCase{"RootOutputIsALinkToTheOutputYetToBe",
                     {"-E", "victim.eff", "-I", "victim.root", "-O", "r.csv", "--root-output",
                      "dangling.root"},
                     "dangling.root: --root-output names the same file as -O 'r.csv': one would "
                     "replace the other; give two files"},
        SameFileCase{"SavedChainIsTheInput",
                     {"-I", "victim.root", "--save-chain", "hard.root"},
                     "hard.root: --save-chain names the same file as -I 'victim.root'" + kReplace},
        SameFileCase{"InputTwice",
                     {"-E", "victim.eff", "-I", "victim.root", "-I", "victim.root"},
                     "victim.root: the same file as -I 'victim.root'" + kTwice},
        SameFileCase{"InputTwiceUnderTwoNames",
                     {"-E", "victim.eff", "-I", "victim.root", "-I", "hard.root"},
                     "hard.root: the same file as -I 'victim.root'" + kTwice},
        SameFileCase{"InputTwiceThroughAPattern",
                     {"-E", "victim.eff", "-I", "soft.root", "-I", "victim.r*"},
                     "victim.root: the same file as -I 'soft.root'" + kTwice},
        SameFileCase{"InputTwiceWhenCounting",
                     {"--count", "-I", "victim.root", "-I", "./victim.root"},
                     "./victim.root: the same file as -I 'victim.root'" + kTwice}),
    [](const ::testing::TestParamInfo<SameFileCase>& test) {
      return std::string(test.param.name);
    });

// The counterpart of the InputTwice cases: with --allow-repeated-input the same file under two
// spellings is accepted and its entries count twice.
TEST(RepeatedInput, IsChainedAgainWhenAskedFor) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(
      QELEFFICIENCY_PROGRAM,
      {"-E", "eff.txt", "-I", "run.root", "-I", "./run.root", "--allow-repeated-input"}, options);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // The tree has 2 entries and is chained twice, which gives 4.
  EXPECT_NE(result.out.find("Number of Event to be treated : 4 on chain"), std::string::npos)
      << result.out;
  // The entry of energy 15 passes and is read twice: total 2, passed 2, efficiency 1 in the bin
  // 10-20. The leading line end ties the match to the start of a row. No -O is given, so the
  // results are in efficiency.csv.
  EXPECT_NE(read_file(dir.path() / "efficiency.csv").find("\nEff,all,10,20,2,2,1,"),
            std::string::npos);
}

// --- The results file is created before the pass ---

struct EarlyOutputCase {
  // `output` is the value of -O, relative to the run's folder; `message` is what follows "cannot
  // write the results file: ".
  const char* name;
  std::string output;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const EarlyOutputCase& c) {
  return out << c.name;
}

class ResultsFileCheckedFirst : public ::testing::TestWithParam<EarlyOutputCase> {};

// The input holds no tree at all, which the check of the inputs would report
// (in either build); a results file that cannot be written must be reported
// first, before the inputs are read.
TEST_P(ResultsFileCheckedFirst, BeforeTheInputsAreRead) {
  const EarlyOutputCase& c = GetParam();
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir.write("run.txt", "not a tree\n");
  fs::create_directory(dir.path() / "locked");
  // Read and execute without write: names in the folder can be looked up, but no file can be
  // created there, so the temporary file fails with "Permission denied".
  fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not hold root back, so the case inside the folder could not fail as
  // expected. The prefix includes the slash: "locked/out.csv" is skipped for root, while "locked"
  // itself still runs, as a folder cannot be replaced by a file whoever asks.
  if (c.output.rfind("locked/", 0) == 0 && robustness::running_as_root())
    GTEST_SKIP() << "root writes in any folder";
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(QELEFFICIENCY_PROGRAM,
                                  {"-E", "eff.txt", "-I", "run.txt", "-O", c.output}, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelefficiency: " + c.output + ": cannot write the results file: " + c.message + "\n");
  EXPECT_EQ(result.out, "") << "the pass started";
  // The checks above are EXPECTs, which do not leave the test, so the folder gets its owner's bits
  // back even when one of them fails.
  fs::permissions(dir.path() / "locked", fs::perms::owner_all);
}

// The last part of each message is the system's own text for the error: no such folder, no right
// to create a file in it, and a target that is itself a folder. The third shows that the target is
// examined too, not just the folder around it.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ResultsFileCheckedFirst,
    ::testing::Values(
        EarlyOutputCase{"MissingFolder", "nope/out.csv",
                        "cannot create a temporary file beside it: No such file or directory"},
        EarlyOutputCase{"ReadOnlyFolder", "locked/out.csv",
                        "cannot create a temporary file beside it: Permission denied"},
        EarlyOutputCase{"Folder", "locked", "cannot replace it: Is a directory"}),
    [](const ::testing::TestParamInfo<EarlyOutputCase>& test) {
      return std::string(test.param.name);
    });

// --root-output is created with -O, before the inputs are read.
TEST(ResultsFileCheckedFirst, TheRootOutputTooBeforeTheInputsAreRead) {
  // The parameterized tests are registered as Outputs/ResultsFileCheckedFirst, so this plain TEST
  // of the same name forms a suite of its own and needs no parameter.
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir.write("run.txt", "not a tree\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(
      QELEFFICIENCY_PROGRAM,
      {"-E", "eff.txt", "-I", "run.txt", "-O", "out.csv", "--root-output", "nope/out.root"},
      options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelefficiency: nope/out.root: cannot write the results file: cannot create a "
            "temporary file beside it: No such file or directory\n");
  EXPECT_EQ(result.out, "") << "the pass started";
  // out.csv could be written, so the failure comes from the second output alone. Neither out.csv
  // nor a temporary file for it may remain.
  EXPECT_EQ(robustness::folder_listing(dir.path()), "eff.txt run.txt ");
}

// The CSV and the ROOT results are installed together or not at all: a ROOT
// file that cannot be written leaves the earlier CSV whole.
TEST(ResultsInstalledTogether, AFailedRootWriteLeavesTheEarlierCsv) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  dir.write("out.csv", "earlier\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  // /dev/full opens normally and then fails writes with "No space left on device", so the error
  // arises while the ROOT results are written and not when the output is first checked. Had the
  // CSV been put in place before that, "earlier" would be gone.
  const auto result = run_program(
      QELEFFICIENCY_PROGRAM,
      {"-E", "eff.txt", "-I", "run.root", "-O", "out.csv", "--root-output", "/dev/full"}, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "qelefficiency: /dev/full: cannot write the results file: write: No space left on "
            "device\n");
  EXPECT_EQ(read_file(dir.path() / "out.csv"), "earlier\n");
  EXPECT_EQ(robustness::folder_listing(dir.path()), "eff.txt out.csv run.root ");
}

// --- What a replaced results file keeps, and a standard output that goes ---

TEST(ReplacedResults, KeepThePermissionBitsOfTheEarlierFile) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  const auto results = dir.write("efficiency.csv", "earlier\n");
  // The modes are 0640 and 0606. A new file under the common umask 022 would get 0644, so neither
  // can come about by default; 0606 even has a bit that this umask takes away. The second round
  // replaces the file that the first one wrote.
  for (const auto mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                              fs::perms::others_write}) {
    fs::permissions(results, mode);
    testing_support::RunOptions options;
    options.workdir = dir.path().string();
    const auto result =
        run_program(QELEFFICIENCY_PROGRAM, {"-E", "eff.txt", "-I", "run.root"}, options);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(results).rfind(kHeader, 0), 0u);
    // perms::all covers the nine read, write and execute bits; set-id and sticky bits are masked
    // out of the comparison.
    EXPECT_EQ(fs::status(results).permissions() & fs::perms::all, mode);
  }
}

// Runs qelefficiency with a standard output whose reader is gone: every write
// to it fails with EPIPE (or raises SIGPIPE). Returns the wait status.
int run_with_closed_stdout(const std::vector<std::string>& args, const std::string& workdir) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // The read end goes before the child starts, so the child does not inherit it and the pipe has
  // no reader from its first write on. With a reader left open, writes would be held in the pipe
  // instead of failing.
  close(fds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // After the dup2 the child's standard output is the write end, and the second descriptor for it
  // is no longer needed. The actions run in the order they were added, so the dup2 must come
  // first.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // Here $0 is the folder and "$@" the program with its arguments. The shell changes the folder
  // for the child alone; && keeps the program from running elsewhere if cd fails, and exec makes
  // the wait status the program's own.
  std::vector<std::string> words = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", workdir,
                                    QELEFFICIENCY_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of `words`, so they are taken after the last insert: a
  // vector that grows may move its strings. posix_spawn finds the end of the list by the null
  // pointer.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  // posix_spawn returns an error number and does not set errno. The actions and the write end are
  // released before this return, so both outcomes clean up.
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(ClosedStandardOutput, DoesNotStopTheResultsFromBeingWritten) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  const int status =
      run_with_closed_stdout({"-E", "eff.txt", "-I", "run.root"}, dir.path().string());
  // WEXITSTATUS has a meaning only for a process that exited, so this has to be an ASSERT. A run
  // ended by SIGPIPE, the default outcome of writing to a pipe without a reader, stops here with
  // its signal number in the message.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir.path() / "efficiency.csv").rfind(kHeader, 0), 0u);
}

// --- An output name longer than its folder takes ---

struct LongNameCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // NAME stands for the long output name
  std::string message;            // the same: NAME and WHY, the length and the limit
};

std::ostream& operator<<(std::ostream& out, const LongNameCase& c) {
  return out << c.name;
}

// The search goes on behind the inserted text, so a replacement that itself contains `what` is not
// replaced again. `what` must not be empty, since an empty text is found at every position and the
// loop would not end.
std::string replaced(std::string text, const std::string& what, const std::string& by) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

class LongOutputName : public ::testing::TestWithParam<LongNameCase> {};

// Found once only by the rename, after the whole pass; now before any input is
// read: the inputs here would fail the run, so their message would come first.
TEST_P(LongOutputName, IsRefusedBeforeTheWork) {
  const LongNameCase& c = GetParam();
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_tree(dir, "run.root", kTree);
  dir.write("part.csv", "");  // refused as an input and as a part
  dir.write("hits.txt", "12 0 1\n");
  // The limit belongs to the file system that holds the folder, so it is asked for there and not
  // taken from a constant. pathconf returns -1 when there is no limit or on an error, and the
  // ASSERT stops the test before that value becomes a length.
  const long most = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(most, 0);
  // With a limit of 255 the name is 255 + 41 letters and ".csv", 300 bytes in all, and the message
  // reads "its name is 300 bytes long, longer than the 255 bytes".
  const std::string name = std::string(static_cast<std::size_t>(most) + 41, 'r') + ".csv";
  const std::string why = "its name is " + std::to_string(name.size()) +
                          " bytes long, longer than the " + std::to_string(most) +
                          " bytes a file name can have in its folder";
  std::vector<std::string> args;
  for (const auto& arg : c.args) args.push_back(replaced(arg, "NAME", name));
  const std::string listing = robustness::folder_listing(dir.path());

  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  const auto result = run_program(c.program, args, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "") << "the work started";
  // The order of the two replacements does not matter: the long name holds no WHY, and the reason
  // holds no NAME.
  EXPECT_EQ(result.err, replaced(replaced(c.message, "NAME", name), "WHY", why) + "\n");
  EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
}

// The programs word the refusal differently: qelefficiency and qelmerge put the name first, the
// other two quote it later, and generate_sample ends at the reason without the system's text.
// CheckedChain shows that --check refuses the name as well. The generator has no input that could
// fail, so there the empty output and the unchanged folder show that no work was done.
INSTANTIATE_TEST_SUITE_P(
    Programs, LongOutputName,
    ::testing::Values(
        LongNameCase{"Efficiency",
                     QELEFFICIENCY_PROGRAM,
                     {"-E", "eff.txt", "-I", "run.root", "-I", "part.csv", "-O", "NAME"},
                     "qelefficiency: NAME: cannot write the results file: WHY: File name too long"},
        LongNameCase{"SavedChain",
                     QELEFFICIENCY_PROGRAM,
                     {"-I", "run.root", "-I", "part.csv", "--save-chain", "NAME"},
                     "qelefficiency: NAME: cannot write the results file: WHY: File name too long"},
        LongNameCase{"CheckedChain",
                     QELEFFICIENCY_PROGRAM,
                     {"--check", "-E", "eff.txt", "-I", "run.root", "-I", "part.csv",
                      "--save-chain", "NAME"},
                     "qelefficiency: NAME: cannot write the results file: WHY: File name too long"},
        LongNameCase{"Merge",
                     QELMERGE_PROGRAM,
                     {"-O", "NAME", "part.csv"},
                     "qelmerge: NAME: cannot write the results file: WHY: File name too long"},
        LongNameCase{"Geometry",
                     INTERACTION_GEOMETRY_PROGRAM,
                     {"--hits", "hits.txt", "-O", "NAME"},
                     "interaction_geometry: cannot write the results file 'NAME': WHY: File name "
                     "too long"},
        LongNameCase{"Generator",
                     GENERATE_SAMPLE_PROGRAM,
                     {"-n", "1000", "-o", "NAME"},
                     "generate_sample: cannot write 'NAME': WHY"}),
    [](const ::testing::TestParamInfo<LongNameCase>& test) {
      return std::string(test.param.name);
    });

}  // namespace
