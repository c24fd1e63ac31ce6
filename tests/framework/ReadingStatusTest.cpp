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
}

}  // namespace
