#include "InputFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "MissingTree.h"
#include "RootFileCheck.h"
#include "TempDir.h"
#include "TreeFixture.h"
#include "root-io/records/RootFile.h"

namespace {

using qel::expand_input_files;

TEST(InputFiles, AWildcardInTheLastPartStandsForTheMatchingFilesInNameOrder) {
  testing_support::TempDir dir;
  for (const char* name : {"run10.root", "run2.root", "run1.root", "other.root", ".run3.root"})
    dir.write(name, "");
  const std::string folder = dir.path().string() + "/";
  EXPECT_EQ(expand_input_files({folder + "run*.root"}),
            (std::vector<std::string>{folder + "run1.root", folder + "run10.root",
                                      folder + "run2.root"}));
  EXPECT_EQ(expand_input_files({folder + "run?.root", folder + "other.root"}),
            (std::vector<std::string>{folder + "run1.root", folder + "run2.root",
                                      folder + "other.root"}));
  EXPECT_EQ(expand_input_files({folder + "run[1].root"}),
            (std::vector<std::string>{folder + "run1.root"}));
}

TEST(InputFiles, AMatchedFileWhoseNameIsAPatternIsRefused) {
  // TChain::Add would read "a[1].root" as a pattern and chain a1.root twice.
  testing_support::TempDir dir;
  dir.write("a1.root", "");
  dir.write("a[1].root", "");
  const std::string folder = dir.path().string() + "/";
  try {
    expand_input_files({folder + "a*.root"});
    FAIL() << "a file named like a pattern was chained";
  } catch (const qel::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              folder + "a[1].root: matched by " + folder +
                  "a*.root, but its name holds *, ? or [, which the chain would read as a "
                  "pattern and chain other files (or none) in its place; rename the file");
  }
}

TEST(InputFiles, AnyOtherNameStandsForItselfEvenIfMissing) {
  // The run then says that it cannot open the file, with the reason.
  EXPECT_EQ(expand_input_files({"missing.root", "a/b.txt"}),
            (std::vector<std::string>{"missing.root", "a/b.txt"}));
}

TEST(InputFiles, APatternThatMatchesNothingIsAnError) {
  testing_support::TempDir dir;
  const std::string pattern = dir.path().string() + "/run*.root";
  try {
    expand_input_files({pattern});
    FAIL() << "an empty pattern was accepted";
  } catch (const qel::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              pattern + ": no file matches this pattern; check the folder and the name");
  }
}

TEST(InputFiles, AChainTotalThatDoesNotFitInSixtyFourBitsNamesTheFile) {
  constexpr long long kMax = 9223372036854775807LL;
  EXPECT_EQ(qel::add_chain_entries(kMax - 5, 5, "b.root"), kMax);
  EXPECT_EQ(qel::add_chain_entries(7, 0, "b.root"), 7);
  for (const auto& [total, entries] :
       std::vector<std::pair<long long, long long>>{{kMax - 5, 6}, {kMax, kMax}, {1, -1}}) {
    SCOPED_TRACE(std::to_string(total) + " + " + std::to_string(entries));
    std::string error;
    try {
      qel::add_chain_entries(total, entries, "b.root");
    } catch (const qel::Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind("b.root: its tree claims " + std::to_string(entries) + " entries", 0), 0u)
        << error;
  }
}

// --- Why an input holds no tree, told from its own bytes ---

// A ROOT file header: "root", fVersion, fBEGIN 100, then fEND in 4 bytes (or 8
// from fVersion 1000000), big-endian, padded with zeros to `size` bytes.
std::string root_header(std::uint32_t version, std::uint64_t end, std::size_t size) {
  std::string bytes = "root";
  const auto put = [&bytes](std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(version, 4);
  put(100, 4);
  put(end, version >= 1000000 ? 8 : 4);
  bytes.resize(size, '\0');
  return bytes;
}

TEST(MissingTree, TheMessageGivesTheCauseFoundInTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after the file's path
  };
  const std::string none = ": holds no tree 'T'";
  const std::string not_root = none + ": it is not a ROOT file (it does not start with 'root')";
  const Case cases[] = {
      {"empty", "",
       ": the file is empty (0 bytes): it holds no tree; check that it is the input meant and "
       "that it was written whole"},
      {"whole", root_header(62406, 300, 300), none + "; check the tree's name (-T)"},
      {"cut", root_header(62406, 5000, 300),
       none + ": its ROOT file header says that it ends at byte 5000, but it has 300 bytes: the "
              "file is damaged (cut short?)"},
      {"large cut", root_header(1062406, 3000000000ull, 300),
       none + ": its ROOT file header says that it ends at byte 3000000000, but it has 300 "
              "bytes: the file is damaged (cut short?)"},
      {"large whole", root_header(1062406, 300, 300), none + "; check the tree's name (-T)"},
      {"header cut", root_header(62406, 300, 10),
       none + ": it ends inside its ROOT file header, after 10 bytes: the file is damaged (cut "
              "short?)"},
      {"large header cut", root_header(1062406, 300, 18),
       none + ": it ends inside its ROOT file header, after 18 bytes: the file is damaged (cut "
              "short?)"},
      {"binary", std::string("ab\0cd", 5),
       not_root + ", nor text (byte 3 is a NUL byte); check that it is the input meant"},
#ifdef READS_TEXT_TREES
      {"text", "Energy Theta\n1 2\n",
       not_root + ", nor a text tree (its first line is not a branch description such as "
                  "'Energy/D:Flange/I'), nor a Geant4 CSV ntuple (its first line is not "
                  "'#class tools::wcsv::ntuple'); check that it is the input meant"},
      // A text tree without its branch description starts with a row.
      {"rows", "5 1 0 0 7\n6 1 0 0 7\n",
       none + ": its first line, '5 1 0 0 7', is a row of 5 numbers, where a text tree starts "
              "with the line describing its branches; add that line first, such as "
              "'Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I'"},
      {"rows after comments", "# run 7\n\n 1e3\t-2.5 nan\n",
       none + ": its line 3 (the first that is no comment), ' 1e3\t-2.5 nan', is a row of 3 "
              "numbers, where a text tree starts with the line describing its branches; add "
              "that line first, such as 'Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I'"},
      {"long row", std::string(30, '1') + " " + std::string(30, '2') + "\n",
       none + ": its first line, '" + std::string(30, '1') + " " + std::string(9, '2') +
           "...' (61 bytes), is a row of 2 numbers, where a text tree starts with the line "
           "describing its branches; add that line first, such as "
           "'Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I'"},
#else
      {"text", "5 1 0 0 7\n", not_root},
#endif
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("input", c.bytes).string();
    EXPECT_EQ(qel::missing_tree_message(path, "T"), path + c.message);
  }
}

// A ROOT file whose writer stopped before closing it: its top directory names
// no keys list. Our records refuse it before any reader opens it, since ROOT
// would recover what it can and read the tree as far as its last saved state.
TEST(RootFileCheck, AFileNotClosedProperlyIsRefusedBeforeAnyReaderOpensIt) {
  testing_support::TempDir dir;
  const std::string path =
      testing_support::write_tree(dir, "run.root", "Energy/D\n1\n2\n").string();
  EXPECT_NO_THROW(qel::check_root_file_records(path, "SimulatedTree"));
  std::string bytes = testing_support::read_file(path);
  const std::size_t top = [&] {
    const qel_root_subset::RootFile records(path);
    return static_cast<std::size_t>(records.header().begin + records.header().nbytes_name);
  }();
  // The top directory record of a small file: version (2 bytes), two dates
  // (8), the keys list's and the name's lengths (4 each), its own place and
  // its parent's (4 each), then the keys list's place, zero when not closed.
  for (std::size_t i = 0; i < 4; ++i) bytes[top + 26 + i] = '\0';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  try {
    qel::check_root_file_records(path, "SimulatedTree");
    ADD_FAILURE() << "a file not closed was taken";
  } catch (const qel::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("the file was not closed; recover it with ROOT"),
              std::string::npos)
        << e.what();
  }
  // Text files are no ROOT files: left to the reader.
  EXPECT_NO_THROW(qel::check_root_file_records(dir.write("run.txt", "Energy/D\n1\n").string(),
                                               "SimulatedTree"));
}

// A tree record that is not what the keys list says: ROOT would take the file
// as holding no such tree ("check the tree's name"); our records say what is
// wrong.
TEST(RootFileCheck, ATreeRecordThatCannotBeReadIsRefusedNamingTheTree) {
  testing_support::TempDir dir;
  const std::string path =
      testing_support::write_tree(dir, "run.root", "Energy/D\n1\n2\n").string();
  std::string bytes = testing_support::read_file(path);
  const auto key = qel_root_subset::RootFile(path).find_key("SimulatedTree");
  ASSERT_TRUE(key);
  // The record's own length (its first 4 bytes) one more than the keys list
  // gives it.
  bytes[static_cast<std::size_t>(key->seek_key) + 3] += 1;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_NO_THROW(qel::check_root_file_records(path, "Other"));  // not the tree asked for
  try {
    qel::check_root_file_records(path, "SimulatedTree");
    ADD_FAILURE() << "a damaged tree record was taken";
  } catch (const qel::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("tree 'SimulatedTree'"), std::string::npos) << e.what();
  }
}

}  // namespace
