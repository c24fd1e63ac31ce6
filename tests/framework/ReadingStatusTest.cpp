#include <gtest/gtest.h>

#include <TChain.h>
#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include "Errors.h"
#include "ReadingStatus.h"
#include "TempDir.h"

namespace {

using testing_support::TempDir;

TEST(ReadingStatus, EndOfChainAndStopAtCountAreFine) {
  TempDir dir;
  const auto file = dir.write("run.txt", "Energy/D\n1\n2\n");
  TChain chain("T");
  chain.Add(file.c_str());
  TTreeReader reader(&chain);
  TTreeReaderValue<double> energy(reader, "Energy");
  ASSERT_TRUE(reader.Next());
  EXPECT_NO_THROW(qel::check_reading_finished(reader));  // stopped at a count
  while (reader.Next()) {
  }
  EXPECT_NO_THROW(qel::check_reading_finished(reader));  // end of the chain
}

TEST(ReadingStatus, AReadThatFailedMidwayIsAnError) {
  TempDir dir;
  const auto file = dir.write("run.txt", "Energy/D\n1\n2\n");
  TChain chain("T");
  chain.Add(file.c_str());
  TTreeReader reader(&chain);
  TTreeReaderValue<int> wrong_type(reader, "Energy");
  EXPECT_FALSE(reader.Next());
  EXPECT_THROW(qel::check_reading_finished(reader), qel::Error);
}

}  // namespace
