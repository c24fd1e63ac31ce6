#include <gtest/gtest.h>

#include <TChain.h>
#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include "Errors.h"
#include "ReadingStatus.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::TempDir;

// A chain of one tree with two entries of a double branch Energy.
class ReadingStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    chain_.Add(testing_support::write_tree(dir_, "run.root", "Energy/D\n1\n2\n", {"T"}).c_str());
  }

  TempDir dir_;
  TChain chain_{"T"};
};

TEST_F(ReadingStatus, EndOfChainAndStopAtCountAreFine) {
  TTreeReader reader(&chain_);
  TTreeReaderValue<double> energy(reader, "Energy");
  ASSERT_TRUE(reader.Next());
  EXPECT_NO_THROW(qel::check_reading_finished(reader));  // stopped at a count
  while (reader.Next()) {
  }
  EXPECT_NO_THROW(qel::check_reading_finished(reader));  // end of the chain
}

TEST_F(ReadingStatus, AReadThatFailedMidwayIsAnError) {
  TTreeReader reader(&chain_);
  TTreeReaderValue<int> wrong_type(reader, "Energy");
  EXPECT_FALSE(reader.Next());
  EXPECT_THROW(qel::check_reading_finished(reader), qel::Error);
  // The entry is the caller's count, the same whatever the reader answers as
  // its current entry after the failure (ROOT: 0, the entry that failed).
  try {
    qel::check_reading_finished(reader, 0);
    ADD_FAILURE() << "a failed read passed";
  } catch (const qel::Error& error) {
    EXPECT_EQ(
        std::string(error.what()).rfind("reading the input stopped at entry 0 (reader status ", 0),
        0u)
        << error.what();
  }
}

TEST_F(ReadingStatus, APassShortOfTheEntriesAnnouncedIsAnError) {
  // A file added uncounted and then one with its count: as in ROOT, the
  // chain's total overflows and the reader ends at entry 0 with an end status.
  TChain chain("T");
  chain.Add(testing_support::write_tree(dir_, "a.root", "Energy/D\n1\n2\n", {"T"}).c_str());
  chain.Add(testing_support::write_tree(dir_, "b.root", "Energy/D\n3\n", {"T"}).c_str(), 1);
  TTreeReader reader(&chain);
  TTreeReaderValue<double> energy(reader, "Energy");
  EXPECT_FALSE(reader.Next());
  EXPECT_NO_THROW(qel::check_reading_finished(reader));  // the status alone looks like the end
  try {
    qel::check_entries_treated(reader, 0, 0, 3);
    ADD_FAILURE() << "a pass that treated nothing of 3 entries passed";
  } catch (const qel::Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("stopped at entry 0 after 0 of the 3 entries announced"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("the results are not written"), std::string::npos) << message;
  }
  // From entry 5, 2 of 4 treated: it stopped at entry 7.
  EXPECT_THROW(qel::check_entries_treated(reader, 5, 2, 4), qel::Error);
  EXPECT_THROW(qel::check_entries_treated(reader, 0, 4, 3), qel::Error);
  EXPECT_NO_THROW(qel::check_entries_treated(reader, 5, 4, 4));
}

}  // namespace
