#include "InputFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "TempDir.h"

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

}  // namespace
