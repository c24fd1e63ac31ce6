// The public forms: real clocks, output on stdout.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ProgressDisplay.h"
#include "ProgressValues.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A run at 5 of 100 entries, in the first of two trees, after two intervals.
template <typename Time>
ProgressValues<Time> counters() {
  ProgressValues<Time> values;
  values.treated = 5;
  values.interval_count = 2;
  values.total = 100;
  values.tree_count = 2;
  return values;
}

const char kRunningStart[] = "\r \033[1;31m ------- Progress: \033[1;36m5.0% ";

TEST(WallClockForm, PrintsToStdoutOnlyAtARefresh) {
  timeval before;
  gettimeofday(&before, nullptr);
  auto c = counters<timeval>();
  // An interval that began an hour from now has not lasted a second yet.
  timeval start = before;
  start.tv_sec += 3600;
  timeval now{};

  CaptureStdout();
  ProgressDisplay(start, now, c.treated, c.interval_count, c.total, c.mean_rate, c.refresh_count,
                  c.tree_number, c.tree_count);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_GE(now.tv_sec, before.tv_sec);
  EXPECT_EQ(c.treated, 6u);

  // An interval that began in 1970 is over.
  c.treated = 5;
  start = timeval{};
  CaptureStdout();
  ProgressDisplay(start, now, c.treated, c.interval_count, c.total, c.mean_rate, c.refresh_count,
                  c.tree_number, c.tree_count);
  const std::string line = GetCapturedStdout();
  EXPECT_EQ(line.rfind(kRunningStart, 0), 0u) << line;
  EXPECT_GE(start.tv_sec, before.tv_sec);
  EXPECT_EQ(c.refresh_count, 1u);
  EXPECT_EQ(c.interval_count, 1u);
}

TEST(ProcessorClockForm, PrintsToStdoutOnlyAtARefresh) {
  const long before = static_cast<long>(std::clock());
  auto c = counters<long>();
  long start = before + 1000000000L;
  long now = 0;

  CaptureStdout();
  ProgressDisplay(start, now, c.treated, c.interval_count, c.total, c.mean_rate, c.refresh_count,
                  c.tree_number, c.tree_count);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_GE(now, before);
  EXPECT_EQ(c.treated, 6u);

  c.treated = 5;
  start = before - 2000000L;
  CaptureStdout();
  ProgressDisplay(start, now, c.treated, c.interval_count, c.total, c.mean_rate, c.refresh_count,
                  c.tree_number, c.tree_count);
  const std::string line = GetCapturedStdout();
  EXPECT_EQ(line.rfind(kRunningStart, 0), 0u) << line;
  EXPECT_GE(start, before);
  EXPECT_EQ(c.refresh_count, 1u);
}

}  // namespace
