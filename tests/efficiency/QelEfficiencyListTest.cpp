// qelefficiency --list on files the project writes itself, and the names it
// offers for a tree or a branch that is not found.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

#include "root-io/records/RootFile.h"

namespace {

using testing_support::own_messages;
using testing_support::ProgramResult;
using testing_support::RunOptions;
using testing_support::TempDir;

// A listing of one file that cannot be read: nothing on standard output, and
// `message` on standard error.
void expect_nothing_listed(const ProgramResult& result, const std::string& message) {
  // The message is looked for as a part of standard error, so a caller may give just its
  // beginning.
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
}

// Each test works in a temporary folder of its own, so files such as in.root and eff.txt can be
// reused by name from test to test.
class QelEfficiencyList : public ::testing::Test {
 protected:
  // Runs the program with the temporary folder as its working directory. Arguments can then be
  // bare file names, and the expected messages can quote them without a path.
  ProgramResult run(const std::string& program, const std::vector<std::string>& args) const {
    RunOptions options;
    options.workdir = dir_.path().string();
    return testing_support::run_program(program, args, options);
  }
  ProgramResult qel(const std::vector<std::string>& args) const {
    return run(QELEFFICIENCY_PATH, args);
  }
  // qelefficiency's ROOT results for flange 3, res.root: objects in the top
  // directory and in flange_03/, and no tree.
  bool write_results_file() const {
    // One entry that passes, in flange 3, is enough to have both the overall and the flange
    // objects written. The outcome is returned as a bool because a fatal googletest assertion
    // cannot stand in a function that returns a value; the callers wrap it in ASSERT_TRUE.
    testing_support::write_tree(dir_, "in.root", "Energy/D:FullEnergy/I:Flange/I\n5 1 3\n");
    dir_.write("exogam.txt", "Exogam Flange 3 Distance 147\n");
    dir_.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
    return qel({"-D", "exogam.txt", "-E", "eff.txt", "-I", "in.root", "-O", "res.root"})
               .exit_status == 0;
  }

  TempDir dir_;
};

// The letters after the slashes choose the branch types, and the listing must give their ROOT
// names: D is Double_t, I Int_t, F Float_t, O Bool_t and s UShort_t.
TEST_F(QelEfficiencyList, ListsTreesEntriesAndBranchTypesOfOurOwnFiles) {
  testing_support::write_tree(dir_, "hits.root",
                              "Energy/D:Flange/I:Time/F:Hit/O:Crystal/s\n"
                              "1.5 3 0.25 1 2\n2.5 4 0.5 0 1\n",
                              {"HitStrips"});
  ASSERT_EQ(
      run(GENERATE_SAMPLE_PATH, {"-n", "7", "-o", "sample.root", "--tree", "Events"}).exit_status,
      0);
  // No -T is given and neither tree has the default name SimulatedTree, so the listing has to find
  // the names in the files.
  const ProgramResult listed = qel({"--list", "-I", "hits.root", "-I", "sample.root"});
  EXPECT_EQ(listed.exit_status, 0) << listed.err;
  EXPECT_EQ(own_messages(listed.err), "");
  // Type names line up within a tree, two spaces after its longest branch name: column 9 of
  // padding for Crystal in the first tree, 12 for FullEnergy in the second.
  EXPECT_EQ(listed.out,
            "hits.root\n"
            "  tree HitStrips  (2 entries)\n"
            "    Energy   Double_t\n"
            "    Flange   Int_t\n"
            "    Time     Float_t\n"
            "    Hit      Bool_t\n"
            "    Crystal  UShort_t\n"
            "sample.root\n"
            "  tree Events  (7 entries)\n"
            "    Energy      Double_t\n"
            "    Theta       Double_t\n"
            "    Phi         Double_t\n"
            "    FullEnergy  Int_t\n"
            "    Flange      Int_t\n");
  // A listing writes no results, not even the default results file.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "efficiency.csv"));
}

#ifdef READS_TEXT_TREES
// Text trees and Geant4 CSV ntuples, read by the bundled subset only: a text
// tree answers to any name, a CSV ntuple to its own.
TEST_F(QelEfficiencyList, TextTreesAndCsvNtuplesAreListedUnderTheNameDashTAsksFor) {
  struct Case {
    std::string file;
    std::string text;
    std::string expected;
  };
  // Columns of strings and vectors stay in the listing, marked as not readable, instead of being
  // dropped. One row is "1 entry", two are "2 entries".
  const Case cases[] = {
      {"run.txt", "Energy/D:Flange/I:Label/C\n1.5 3 a\n",
       "run.txt  (not a ROOT file: its one tree, as -T asks for it)\n"
       "  tree Hits  (1 entry)\n"
       "    Energy  Double_t\n"
       "    Flange  Int_t\n"
       "    Label   string: not readable\n"},
      {"run_nt_Hits.csv",
       "#class tools::wcsv::ntuple\n#title Hits\n#separator 44\n#vector_separator 59\n"
       "#column double Edep\n#column int Flange\n#column string Volume\n"
       "#column double[] Steps\n1.5,3,Ge,1;2\n2.5,4,Ge,3\n",
       "run_nt_Hits.csv  (not a ROOT file: its one tree, as -T asks for it)\n"
       "  tree Hits  (2 entries)\n"
       "    Edep    Double_t\n"
       "    Flange  Int_t\n"
       "    Volume  string: not readable\n"
       "    Steps   STL container of vector<Double_t> (TBranchElement): not readable\n"},
  };
  for (const auto& c : cases) {
    dir_.write(c.file, c.text);
    const ProgramResult listed = qel({"--list", "-I", c.file, "-T", "Hits"});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, c.expected);
  }
  // Uses the CSV file the loop has just written. Without -T the name asked for is SimulatedTree,
  // which does not match the ntuple's own title, so the file is refused.
  expect_nothing_listed(qel({"--list", "-I", "run_nt_Hits.csv"}),
                        "run_nt_Hits.csv: holds no tree 'SimulatedTree': it is the Geant4 CSV "
                        "ntuple 'Hits'");
}
#endif

TEST_F(QelEfficiencyList, ObjectsInSubdirectoriesAreListedByPathAsNoTrees) {
  ASSERT_TRUE(write_results_file());
  const ProgramResult listed = qel({"--list", "-I", "res.root"});
  EXPECT_EQ(listed.exit_status, 0) << listed.err;
  // Objects of the top directory stand under their bare names, those below with the directory in
  // front, as in flange_03/Eff_f3_passed.
  for (const char* line : {"  TH1D Eff_total: not a tree, not readable\n",
                           "  TH1D flange_03/Eff_f3_passed: not a tree, not readable\n",
                           "  TGraphAsymmErrors flange_03/Eff_f3_eff: not a tree, not readable\n"})
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << listed.out;
  // Two spaces, the word and one more space begin a tree's line in a listing. The phrase "not a
  // tree, not readable" does not match this.
  EXPECT_EQ(listed.out.find("  tree "), std::string::npos) << listed.out;
}

// A big-endian 32-bit number at `at` of `bytes`, read or written.
std::uint32_t get32(const std::string& bytes, std::size_t at) {
  // Each step moves the earlier bytes up by eight bits, so 00 00 01 2C becomes 300. The cast to
  // unsigned char matters: where char is signed, a byte of 80 or more would otherwise set all the
  // higher bits.
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Writes the highest byte first, with shifts of 24, 16, 8 and 0. It overwrites in place, so the
  // length of the file and the places of its other records stay as they were.
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Builds a cycle by patching a good results file: flange_03 is made to list the top directory's
// keys, among them flange_03 itself. Walking it must end in an error at the depth limit.
TEST_F(QelEfficiencyList, ADirectoryThatHoldsItselfIsRefusedNotWalkedForever) {
  ASSERT_TRUE(write_results_file());
  const std::string path = (dir_.path() / "res.root").string();
  // The project's own reader supplies the places of the records, so no offset into the file has to
  // be fixed here.
  const qel_root_subset::RootFile records(path);
  const auto sub = records.find_key("flange_03");
  // Must come before sub is dereferenced below.
  ASSERT_TRUE(sub);
  std::string bytes = testing_support::read_file(path);
  // A directory record: version (2 bytes), two dates (8), the keys list's
  // length (4), the name's (4), then its own, its parent's and its keys list's
  // places (4 bytes each in a small file). The subdirectory is given the top
  // directory's keys list, which holds the subdirectory.
  const std::size_t top = records.header().begin + records.header().nbytes_name;
  // The directory record follows its key, so its start is the key's place plus the key's length.
  const std::size_t below = sub->seek_key + sub->key_length;
  // The upper 16 bits of the first four bytes are the version. ROOT adds 1000 to it when places
  // take 8 bytes, and the offsets used below hold for 4-byte places.
  ASSERT_LT(get32(bytes, top) >> 16, 1000u);
  // 10 is 2 + 8, behind the version and the dates; 26 adds the two lengths and the two places
  // before the keys list's own. Length and place are copied together, as they describe one list.
  put32(bytes, below + 10, get32(bytes, top + 10));
  put32(bytes, below + 26, get32(bytes, top + 26));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the program opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  expect_nothing_listed(qel({"--list", "-I", "res.root"}),
                        "qelefficiency: res.root: directories nested more than 100 deep "
                        "(flange_03/flange_03/");
}

// The readable file stands between the bad ones, which shows that a failure neither stops the
// listing nor is forgotten: good.root is printed and the exit status is still 1.
TEST_F(QelEfficiencyList, AFileThatCannotBeReadIsNamedAndTheOthersStillListed) {
  testing_support::write_tree(dir_, "good.root", "Energy/D\n1\n");
  // The length is given because the text holds a zero byte; without it the string would end after
  // "ab".
  dir_.write("binary.dat", std::string("ab\0cd", 5));
  // Just the four letters a ROOT file begins with and nothing after them, so the file looks like
  // one at first and then ends.
  dir_.write("cut.root", "root");
  const ProgramResult listed = qel({"--list", "-I", "missing.root", "-I", "binary.dat", "-I",
                                    "cut.root", "-I", "good.root", "-I", "none*.root"});
  EXPECT_EQ(listed.exit_status, 1);
  EXPECT_EQ(listed.out, "good.root\n  tree SimulatedTree  (1 entry)\n    Energy  Double_t\n");
  const std::string err = own_messages(listed.err);
  for (const char* named :
       {"qelefficiency: missing.root: cannot open the input file: No such file or directory\n",
        "qelefficiency: binary.dat: holds no tree 'SimulatedTree': it is not a ROOT file",
        "qelefficiency: cut.root: ", "qelefficiency: none*.root: no file matches this pattern"})
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
}

// A wrong combination of options exits with 2, unlike the 1 of a file that cannot be read, and
// leaves standard output empty.
TEST_F(QelEfficiencyList, OptionsOfARunAreRefusedWithList) {
  testing_support::write_tree(dir_, "in.root", "Energy/D\n1\n");
  // The input and the definitions exist and can be named, so a refusal cannot be put down to a
  // missing file.
  dir_.write("eff.txt", "Efficiency Eff Energy 3 0 30 Energy\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages use the long name of an option even where the case gives the short one: -E is
  // answered with --efficiency.
  const Case cases[] = {
      {{"--list"}, "--list needs at least one --input file to list"},
      {{"--list", "-I", "in.root", "-E", "eff.txt"}, "leave out --efficiency"},
      {{"--list", "-I", "in.root", "-O", "out.csv"}, "leave out --output"},
      {{"--list", "-I", "in.root", "--count"}, "leave out --count"},
      {{"--list", "-I", "in.root", "--check"}, "leave out --check"},
      {{"--list", "-I", "in.root", "-L", "3"}, "leave out --limit"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = qel(c.args);
    EXPECT_EQ(result.exit_status, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << c.message;
  }
  // The case with -O must be refused before its output file is created.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.csv"));
}

TEST_F(QelEfficiencyList, AMissingTreeOrBranchIsToldTheNearestNamesTheFileHolds) {
  testing_support::write_tree(dir_, "hits.root", "Energy/D:FullEnergy/I:Flange/I\n5 1 3\n",
                              {"HitStrips"});
  // Seven branches, against three in hits.root, whose names are all offered. When no name is
  // close, the message gives the number of branches and points to --list.
  testing_support::write_tree(dir_, "wide.root",
                              "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I:Time/F:Crystal/I\n"
                              "5 1 1 1 3 0 0\n");
  // Differs from the branch Energy in the case of one letter, which is enough to be missing but
  // leaves Energy as the first name offered.
  dir_.write("energy.txt", "Efficiency Eff energy 3 0 30 FullEnergy\n");
  dir_.write("calo.txt", "Efficiency Eff Calorimeter 3 0 30 FullEnergy\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // In turn: a tree name in the wrong case, a branch close to an existing one, and a branch close
  // to none.
  const Case cases[] = {
      {{"--count", "-I", "hits.root", "-T", "hitstrips"},
       "hits.root: holds no tree 'hitstrips'; check the tree's name (-T); it holds 'HitStrips'"},
      {{"-E", "energy.txt", "-I", "hits.root", "-T", "HitStrips"},
       "hits.root: tree 'HitStrips': branch 'energy' (asked for by energy.txt:1) is missing; "
       "the tree holds 'Energy', 'FullEnergy', 'Flange'"},
      {{"-E", "calo.txt", "-I", "wide.root"},
       "wide.root: tree 'SimulatedTree': branch 'Calorimeter' (asked for by calo.txt:1) is "
       "missing; the tree holds 7 branches, none close to 'Calorimeter' (qelefficiency --list "
       "shows them)"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = qel(c.args);
    EXPECT_EQ(result.exit_status, 1) << c.message;
    EXPECT_EQ(own_messages(result.err), "qelefficiency: " + c.message + "\n");
  }
}

}  // namespace
