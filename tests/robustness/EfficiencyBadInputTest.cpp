// qelefficiency on a bad detector, efficiency or input file, or a bad results
// path: one message naming the file (and line), status 1, and the earlier
// results file left whole with no temporary file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using robustness::BadFile;
using testing_support::own_messages;
using testing_support::read_file;
using testing_support::TempDir;

// Runs qelefficiency as a separate process with one wrong file or output path at a time, and
// judges it by its exit, its standard error and what is left in the work folder. The fixture fills
// a fresh temporary folder with good files and an earlier results file; run_with swaps one
// argument of an otherwise good command line, and expect_failure_leaving_results_whole checks the
// outcome against a folder listing that has to be taken before the run. The table built by
// bad_input_cases drives the parameterized test. The plain fixture tests cover a detector file
// without detectors, which must succeed, and results paths that cannot be written.
const char* const kHeader = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";
// SetUp writes this text as efficiency.csv and the failure check compares the whole file with it,
// so a run that truncates, replaces or appends to the file before failing is caught.
const char* const kEarlier = "earlier results\n";
// A Geant4 CSV ntuple's header up to its columns (4 lines), and with the
// sample's columns (9 lines): rows start on line 10.
const std::string kCsvStart =
    "#class tools::wcsv::ntuple\n#title SimulatedTree\n#separator 44\n#vector_separator 59\n";
// Built from kCsvStart, so it has to stay below it: the namespace-scope strings of one source file
// are initialized in the order they are defined.
const std::string kCsvHeader = kCsvStart +
                               "#column double Energy\n#column double Theta\n#column double Phi\n"
                               "#column int FullEnergy\n#column int Flange\n";
// Ends just before the number of values found, which each case appends: a row '5,1,0' gives "found
// 3", a row '5,1,0,0,7,8' gives "found 6".
const std::string kCsvCount = "expected 5 values (Energy Theta Phi FullEnergy Flange), found ";

// One row of the table: how bad.txt is made, which option receives it and what the program must
// say about it. An empty `kind` means that `text` is the whole file, written as it stands, so the
// line numbers in `message` count the newlines in `text`.
struct BadInputCase {
  const char* name;             // the test's name
  const char* option;           // -D, -E or -I: which file is bad.txt
  std::optional<BadFile> kind;  // a bad file of this kind...
  std::string text;             // ...or with this text (a prefix for kHugeLine)
  // Looked for as a substring, so it may stop early: the binary cases end at "unknown word '" and
  // leave open which bytes are quoted after it.
  std::string message;          // expected in standard error
};

// GoogleTest prints a parameter through this operator in its failure messages; without it a struct
// like this one is shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const BadInputCase& c) {
  return out << c.name;
}

// GoogleTest builds a new fixture object for each test, so every case has its own folder and
// starts with unprivileged_ false, whatever the case before it did.
class QelEfficiencyRun : public ::testing::Test {
 protected:
  // Leaves a set of files with which the program succeeds, so that a failure can only come from
  // the argument a test replaces. The tree has one entry for flange 7 (Energy 5, FullEnergy 0) and
  // one for flange 3 (Energy 15, FullEnergy 1); over three bins from 0 to 30 they fall in [0, 10)
  // and [10, 20).
  void SetUp() override {
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
    dir_.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
    testing_support::write_tree(dir_, "run.root", std::string(kHeader) + "5 1 0 0 7\n15 1 0 1 3\n");
    dir_.write("efficiency.csv", kEarlier);
  }

  // Runs with every file good but the one at `option`, which is `file`.
  testing_support::ProgramResult run_with(const std::string& option, const std::string& file,
                                          const std::string& output = "efficiency.csv") {
    // Options sit at even indexes and their values right after them, which the loop below relies
    // on. The value of -O comes from `output`, but run_with("-O", path) replaces it like any
    // other, so callers can use either way.
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt",
                                     "-I", "run.root",   "-O", output};
    // Steps over whole pairs, so a value that happens to read like an option is not taken for one.
    // An `option` that is not in the list changes nothing and the run uses only good files.
    for (size_t i = 0; i + 1 < args.size(); i += 2)
      if (args[i] == option) args[i + 1] = file;
    testing_support::RunOptions options;
    // The file names are relative to this folder, which is why the expected messages can start
    // with a bare "bad.txt" instead of the temporary folder's path.
    options.workdir = dir_.path().string();
    options.unprivileged = unprivileged_;
    return testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);
  }

  // Uses EXPECT and not ASSERT throughout, so one failing run reports all that is wrong with it:
  // the status, the message and the files left behind. `listing_before` must already include
  // bad.txt, or the file made by the test itself would count as a leftover.
  void expect_failure_leaving_results_whole(const testing_support::ProgramResult& result,
                                            const std::string& message,
                                            const std::string& listing_before) {
    // Checked apart from the status so that a crash is reported as a signal, with the output up to
    // that point, and not just as a wrong exit status.
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exit_status, 1);
    const std::string err = own_messages(result.err);
    robustness::expect_error_form(err, "qelefficiency");
    EXPECT_NE(err.find(message), std::string::npos) << result.err;
    // The huge-line cases hold a line of 100 MB; a message that quoted the offending line in full
    // would pass the substring check above and fail here.
    EXPECT_LT(err.size(), 1000u) << "a short message, not the file's content";
    EXPECT_EQ(read_file(dir_.path() / "efficiency.csv"), kEarlier);
    // Comparing the complete listing finds a leftover temporary file whatever its name is, and
    // also a file that the run removed.
    EXPECT_EQ(robustness::folder_listing(dir_.path()), listing_before);
  }

  TempDir dir_;
  bool unprivileged_ = false;  // run as the user nobody, to whom file modes apply
};

// Adds the parameter through WithParamInterface instead of TestWithParam, since the base fixture
// already derives from ::testing::Test. The TEST_F tests below can then share that fixture without
// taking a parameter.
class QelEfficiencyBadInput : public QelEfficiencyRun,
                              public ::testing::WithParamInterface<BadInputCase> {};

// The order matters: the user is chosen first, then bad.txt is made, then the folder is listed,
// and only then does the program run. For a missing file nothing is created, so the listing also
// shows that the program did not create bad.txt itself.
TEST_P(QelEfficiencyBadInput, FailsNamingTheFileAndKeepsEarlierResults) {
  const BadInputCase& c = GetParam();
  // An empty optional is unequal to every BadFile value, so the cases made from text never enter
  // this branch.
  if (c.kind == BadFile::kUnreadable && robustness::running_as_root()) {
    // Root reads any file: the run goes as the user nobody.
    if (!robustness::runnable_by_every_user(QELEFFICIENCY_PROGRAM))
      GTEST_SKIP() << "root reads any file, and the build folder is closed to other users";
    // Has to come before the run: the user nobody could not work in the folder otherwise. The
    // member set next is what run_with copies into its options, so setting it after the run would
    // leave the case running as root.
    robustness::open_to_every_user(dir_);
    unprivileged_ = true;
  }
  if (c.kind)
    robustness::make_bad_file(dir_, "bad.txt", *c.kind, c.text);
  else
    dir_.write("bad.txt", c.text);
  // Stored in a statement of its own because the arguments of a call are evaluated in no specified
  // order: listed inside the call below, the folder might be read after the program had run.
  const std::string listing = robustness::folder_listing(dir_.path());
  expect_failure_leaving_results_whole(run_with(c.option, "bad.txt"), c.message, listing);
}

const std::string kDetectorLine = "Exogam Flange 3 Distance 147\n";
const std::string kDetectorForm = "expected 'Exogam Flange <1..18> Distance <mm>'";
const std::string kEfficiencyLine = "Efficiency Eff Energy 3 0 30 FullEnergy\n";

// The cases, some of them only where text trees are read: built here, since a
// directive cannot sit among a macro's arguments.
std::vector<BadInputCase> bad_input_cases() {
  return {
      BadInputCase{"DetectorMissing", "-D", BadFile::kMissing, "",
                   "bad.txt: cannot open the detector file: No such file or directory"},
      BadInputCase{"DetectorUnreadable", "-D", BadFile::kUnreadable, kDetectorLine,
                   "bad.txt: cannot open the detector file: Permission denied"},
      BadInputCase{"DetectorFolder", "-D", BadFile::kFolder, "",
                   "bad.txt: cannot read the detector file: Is a directory"},
      BadInputCase{"DetectorBinary", "-D", BadFile::kBinary, "", "bad.txt:1: unknown word '"},
      BadInputCase{"DetectorHugeLine", "-D", BadFile::kHugeLine, kDetectorLine,
                   "bad.txt:2: line is longer than 65536 bytes; check that this is the "
                   "detector file"},
      BadInputCase{"DetectorTruncatedLine", "-D", std::nullopt, kDetectorLine + "Exogam Flange 7",
                   "bad.txt:2: " + kDetectorForm + ", found 3 words"},
      BadInputCase{"DetectorFlangeOutOfRange", "-D", std::nullopt,
                   "Exogam Flange 4294967299 Distance 147\n",
                   "bad.txt:1: flange 4294967299 is out of range"},
      BadInputCase{"DetectorDistanceOutOfRange", "-D", std::nullopt,
                   "Exogam Flange 3 Distance 1e999\n", "bad.txt:1: distance 1e999 is out of range"},
      BadInputCase{"EfficiencyMissing", "-E", BadFile::kMissing, "",
                   "bad.txt: cannot open the efficiency file: No such file or directory"},
      BadInputCase{"EfficiencyUnreadable", "-E", BadFile::kUnreadable, kEfficiencyLine,
                   "bad.txt: cannot open the efficiency file: Permission denied"},
      BadInputCase{"EfficiencyFolder", "-E", BadFile::kFolder, "",
                   "bad.txt: cannot read the efficiency file: Is a directory"},
      BadInputCase{"EfficiencyEmpty", "-E", BadFile::kEmpty, "", "bad.txt: defines no efficiency"},
      BadInputCase{"EfficiencyBinary", "-E", BadFile::kBinary, "", "bad.txt:1: unknown word '"},
      BadInputCase{"EfficiencyHugeLine", "-E", BadFile::kHugeLine, kEfficiencyLine,
                   "bad.txt:2: line is longer than 65536 bytes; check that this is the "
                   "efficiency file"},
      BadInputCase{"EfficiencyTruncatedLine", "-E", std::nullopt, "Efficiency Eff Energy 3 0",
                   "bad.txt:1: expected 'Efficiency <name> <x-branch> <bins> <low> <high> "
                   "<passed-branch>', found 5 words"},
      BadInputCase{"EfficiencyBinsOutOfRange", "-E", std::nullopt,
                   "Efficiency Eff Energy 99999999999 0 30 FullEnergy\n",
                   "bad.txt:1: bins 99999999999 is out of range"},
      BadInputCase{"EfficiencyLowOutOfRange", "-E", std::nullopt,
                   "Efficiency Eff Energy 3 -1e999 30 FullEnergy\n",
                   "bad.txt:1: low -1e999 is out of range"},
      BadInputCase{"InputMissing", "-I", BadFile::kMissing, "",
                   "bad.txt: cannot open the input file: No such file or directory"},
      BadInputCase{"InputUnreadable", "-I", BadFile::kUnreadable, kHeader,
                   "bad.txt: cannot open the input file: Permission denied"},
      BadInputCase{"InputFolder", "-I", BadFile::kFolder, "",
                   "bad.txt: cannot open the input file: Is a directory"},
      BadInputCase{"InputEmpty", "-I", BadFile::kEmpty, "",
                   "bad.txt: the file is empty (0 bytes): it holds no tree; check that it is "
                   "the input meant and that it was written whole"},
#ifdef READS_TEXT_TREES
      // Text trees: what is wrong with a line, named by its number.
      BadInputCase{"InputHugeLine", "-I", BadFile::kHugeLine, kHeader,
                   "bad.txt:2: line is longer than 16 MiB; is this a text tree?"},
      BadInputCase{"InputTruncatedRow", "-I", std::nullopt,
                   std::string(kHeader) + "5 1 0 0 7\n5 1 0",
                   "bad.txt:3: expected 5 values (Energy Theta Phi FullEnergy Flange), found 3"},
      BadInputCase{"InputDoubleOutOfRange", "-I", std::nullopt,
                   std::string(kHeader) + "1e999 1 0 0 7\n",
                   "bad.txt:2: value '1e999' of branch Energy is out of range for D (double)"},
      BadInputCase{"InputIntOutOfRange", "-I", std::nullopt,
                   std::string(kHeader) + "5 1 0 0 2147483648\n",
                   "bad.txt:2: value '2147483648' of branch Flange is out of range for I "
                   "(32-bit int)"},
      BadInputCase{"InputWithoutDescription", "-I", std::nullopt, "5 1 0 0 7\n",
                   "bad.txt: holds no tree 'SimulatedTree': its first line, '5 1 0 0 7', is a "
                   "row of 5 numbers, where a text tree starts with the line describing its "
                   "branches; add that line first"},
      BadInputCase{"InputNeitherFormat", "-I", std::nullopt, "Energy Theta\n5 1\n",
                   "bad.txt: holds no tree 'SimulatedTree': it is not a ROOT file (it does not "
                   "start with 'root'), nor a text tree (its first line is not a branch "
                   "description such as 'Energy/D:Flange/I')"},
      // Geant4 CSV ntuples: rows, then headers.
      BadInputCase{"CsvTooFewValues", "-I", std::nullopt, kCsvHeader + "5,1,0,0,7\n5,1,0\n",
                   "bad.txt:11: " + kCsvCount +
                       "3 separated by ','; a row cut short, or a string holding the separator"},
      BadInputCase{"CsvTooManyValues", "-I", std::nullopt, kCsvHeader + "5,1,0,0,7,8\n",
                   "bad.txt:10: " + kCsvCount + "6 separated by ','"},
      BadInputCase{"CsvEmptyLine", "-I", std::nullopt, kCsvHeader + "5,1,0,0,7\n\n",
                   "bad.txt:11: the line is empty; " + kCsvCount + "1"},
      BadInputCase{"CsvFractionInAnInt", "-I", std::nullopt, kCsvHeader + "5,1,0,1.5,7\n",
                   "bad.txt:10: value '1.5' of column 'FullEnergy' (int) is not a whole number"},
      BadInputCase{"CsvIntOutOfRange", "-I", std::nullopt, kCsvHeader + "5,1,0,0,2147483648\n",
                   "bad.txt:10: value '2147483648' of column 'Flange' (int) is out of range: "
                   "int holds -2147483648 to 2147483647"},
      BadInputCase{"CsvDoubleOutOfRange", "-I", std::nullopt, kCsvHeader + "1e999,1,0,0,7\n",
                   "bad.txt:10: value '1e999' of column 'Energy' (double) is out of range"},
      BadInputCase{"CsvNotANumber", "-I", std::nullopt, kCsvHeader + "5,1,x,0,7\n",
                   "bad.txt:10: value 'x' of column 'Phi' (double) is not a number"},
      BadInputCase{"CsvEmptyCell", "-I", std::nullopt, kCsvHeader + "5,1,,0,7\n",
                   "bad.txt:10: column 'Phi' (double) is empty; a column of one value holds a "
                   "value in every row"},
      BadInputCase{"CsvPartialLastLine", "-I", std::nullopt, kCsvHeader + "5,1,0,0,7\n5,1,0,0",
                   "bad.txt:11: the file ends inside this line (no newline after it)"},
      BadInputCase{"CsvPartialHeaderLine", "-I", std::nullopt,
                   kCsvStart + "#column double Energy\n#column int Full",
                   "bad.txt:6: the file ends inside this line (no newline after it)"},
      BadInputCase{"CsvHeaderOutOfOrder", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#separator 44\n#title SimulatedTree\n",
                   "bad.txt:2: header line '#separator' is out of order: expected #title here"},
      BadInputCase{"CsvHeaderLineAfterTheColumns", "-I", std::nullopt,
                   kCsvHeader + "#title Again\n5,1,0,0,7\n",
                   "bad.txt:10: header line '#title' is out of order"},
      BadInputCase{"CsvUnknownHeaderLine", "-I", std::nullopt, kCsvHeader + "#columns int x\n",
                   "bad.txt:10: header line '#columns int x' is not one of #class, #title, "
                   "#separator, #vector_separator, #column"},
      BadInputCase{"CsvHeaderEndsEarly", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#title SimulatedTree\n5,1,0,0,7\n",
                   "bad.txt:3: expected the header line #separator, found '5,1,0,0,7'"},
      BadInputCase{"CsvUnknownType", "-I", std::nullopt,
                   kCsvStart + "#column double Energy\n#column long FullEnergy\n",
                   "bad.txt:6: column 'FullEnergy' has the unknown type 'long'; the types are "
                   "char uchar short ushort int uint int64 uint64 float double bool string, "
                   "and each of them followed by [] for a vector"},
      BadInputCase{"CsvColumnWithoutName", "-I", std::nullopt, kCsvStart + "#column double\n",
                   "bad.txt:5: column line '#column double' is not '#column <type> <name>'"},
      BadInputCase{"CsvDuplicateColumn", "-I", std::nullopt, kCsvHeader + "#column float Energy\n",
                   "bad.txt:10: column 'Energy' is declared twice"},
      BadInputCase{"CsvNoColumns", "-I", std::nullopt, kCsvStart + "5,1,0,0,7\n",
                   "bad.txt:5: the header has no #column line: the ntuple has no columns"},
      BadInputCase{"CsvSeparatorNotACode", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#title SimulatedTree\n#separator ,\n",
                   "bad.txt:3: #separator ',' is not the ASCII code of a separator: a decimal "
                   "number from 0 to 127, not 10 or 13 (44 is ',')"},
      BadInputCase{"CsvSeparatorNewline", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#title SimulatedTree\n#separator 10\n",
                   "bad.txt:3: #separator '10' is not the ASCII code of a separator"},
      BadInputCase{"CsvSameSeparatorsWithAVector", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#title SimulatedTree\n#separator 44\n"
                   "#vector_separator 44\n#column double Energy\n#column double[] Hits\n"
                   "1,2,3\n",
                   "bad.txt:7: the separator and the vector separator are both ',': the values "
                   "of a row with vector columns cannot be told apart"},
      BadInputCase{"CsvOtherTitle", "-I", std::nullopt,
                   "#class tools::wcsv::ntuple\n#title Hits\n#separator 44\n"
                   "#vector_separator 59\n#column double Energy\n",
                   "bad.txt: holds no tree 'SimulatedTree': it is the Geant4 CSV ntuple 'Hits' "
                   "(named by its #title); check the tree's name (-T)"},
#endif
      BadInputCase{"InputBinary", "-I", BadFile::kBinary, "",
                   "bad.txt: holds no tree 'SimulatedTree': it is not a ROOT file (it does not "
                   "start with 'root'), nor text (byte 1 is a NUL byte)"}};
}

INSTANTIATE_TEST_SUITE_P(Files, QelEfficiencyBadInput, ::testing::ValuesIn(bad_input_cases()),
                         [](const ::testing::TestParamInfo<BadInputCase>& test) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them to be unique within the suite, so a new case in
                           // the table must keep to that.
                           return std::string(test.param.name);
                         });

// A detector file without detectors is a valid one: whole-array results only.
TEST_F(QelEfficiencyRun, EmptyDetectorFileGivesWholeArrayResults) {
  // The file holds a comment and no detector line, yet it is passed as -D, so this differs from a
  // run without the option.
  dir_.write("bad.txt", "# no detector yet\n");
  const auto result = run_with("-D", "bad.txt");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::string csv = read_file(dir_.path() / "efficiency.csv");
  // rfind with start position 0 can match only at the very beginning, which makes this a test that
  // the file starts with the header. It also shows that the earlier results were replaced.
  EXPECT_EQ(csv.rfind("name,flange,", 0), 0u) << csv;
  EXPECT_NE(csv.find("Eff,all,"), std::string::npos) << csv;
  // run.root does have an entry for flange 3, so a row for it would appear if flanges were taken
  // from the data and not from the detector file.
  EXPECT_EQ(csv.find("Eff,3,"), std::string::npos) << csv;
}

TEST_F(QelEfficiencyRun, ResultsInAMissingFolderFailNamingThePath) {
  const std::string listing = robustness::folder_listing(dir_.path());
  // The earlier efficiency.csv lies in the work folder and not at the path given here; it must
  // still be untouched, and the listing shows that the missing folder was not created either.
  expect_failure_leaving_results_whole(
      run_with("-O", "no-such-folder/efficiency.csv"),
      "no-such-folder/efficiency.csv: cannot write the results file: cannot create a temporary "
      "file beside it: No such file or directory",
      listing);
}

// Renaming a finished file over /dev/full once replaced the device by a plain
// file and reported success.
TEST_F(QelEfficiencyRun, ResultsOnAFullDeviceFailAndKeepTheDevice) {
  struct stat before {};
  // The mode is read only once stat has succeeded. The test is also skipped where /dev/full is
  // something other than a character device, as only the device refuses every write with "No space
  // left on device".
  if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/full";
  const std::string listing = robustness::folder_listing(dir_.path());
  expect_failure_leaving_results_whole(
      run_with("-O", "/dev/full"),
      "/dev/full: cannot write the results file: write: No space left on device", listing);
  struct stat after {};
  // An ASSERT, since the mode checked next means nothing unless this call filled `after`.
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // The listing compared above covers the work folder only, while a temporary file beside this
  // output would be in /dev. The dot in "full." keeps the device's own name from matching.
  EXPECT_EQ(robustness::folder_listing("/dev").find("full."), std::string::npos)
      << "a temporary file stayed in /dev";
}

}  // namespace
