// When the progress line refreshes, and what happens to the caller's counters and times.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressHarness.h"

namespace {

using progress_testing::call;
using progress_testing::call_at;
using progress_testing::leading_marker;
using progress_testing::ProgressState;
using progress_testing::ScriptedClock;
using progress_testing::trailing_marker;
using progress_testing::wall;
using progress_testing::operator==;

// A refresh needs strictly more than one second since interval_start. Short of that, a call only
// stores its reading in now and adds one to treated and interval_count.
TEST(ProgressThrottle, CallWithinOneSecondOnlyCounts) {
  // Elapsed times against a start of 100 s: 0, 0.999999, exactly 1 and -1 second. The limit itself
  // is not enough, and a clock set back does not trigger a refresh either.
  const timeval nows[] = {wall(100, 0), wall(100, 999999), wall(101, 0), wall(99, 0)};
  for (const timeval& now : nows) {
    SCOPED_TRACE(std::to_string(now.tv_sec) + "." + std::to_string(now.tv_usec));
    ProgressState<timeval> s;
    s.interval_start = wall(100, 0);
    s.treated = 40;
    s.interval_count = 7;
    s.total = 1000;
    s.mean_rate = 12.5;
    s.refresh_count = 3;
    ScriptedClock<timeval> clock{{now}};

    EXPECT_EQ(call(s, clock), "");

    // The second reading belongs to a refresh, so a quiet call costs one clock read and the single
    // scripted value suffices.
    EXPECT_EQ(clock.reads, 1u);
    EXPECT_TRUE(s.now == now);
    EXPECT_TRUE(s.interval_start == wall(100, 0));
    EXPECT_EQ(s.treated, 41u);
    EXPECT_EQ(s.interval_count, 8u);
    EXPECT_EQ(s.mean_rate, 12.5);
    EXPECT_EQ(s.refresh_count, 3u);
  }
}

TEST(ProgressThrottle, RefreshRestartsTheIntervalFromAFreshReading) {
  ProgressState<timeval> s;
  s.interval_start = wall(100, 0);
  s.treated = 40;
  s.interval_count = 7;
  s.total = 1000;
  // The first reading, 1.000001 s after the start, decides on the refresh and stays in now. The
  // second starts the next interval, so the 899 microseconds between them count in neither.
  ScriptedClock<timeval> clock{{wall(101, 1), wall(101, 900)}};

  EXPECT_NE(call(s, clock), "");

  EXPECT_EQ(clock.reads, 2u);
  EXPECT_TRUE(s.now == wall(101, 1));
  EXPECT_TRUE(s.interval_start == wall(101, 900));
  EXPECT_EQ(s.treated, 41u);
  // Not zero: the refresh drops the 7 calls it has measured, and the refreshing call counts as the
  // first of the new interval.
  EXPECT_EQ(s.interval_count, 1u);
  EXPECT_EQ(s.refresh_count, 1u);
}

TEST(ProgressThrottle, EveryCallRefreshesOnceTheTotalIsReached) {
  // Calls a microsecond apart, from the one with treated equal to total onwards.
  ProgressState<timeval> s;
  s.treated = 1000;
  s.total = 1000;
  s.mean_rate = 500.0;
  s.refresh_count = 9;
  for (long call_index = 0; call_index < 3; ++call_index) {
    SCOPED_TRACE(call_index);
    // Each call comes 1 microsecond after the stored start (1 against 0, 3 against 2, 5 against
    // 4), so only the reached total can cause these refreshes.
    const std::string line = call_at(s, wall(0, 2 * call_index + 1), wall(0, 2 * call_index + 2));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(s.refresh_count, 10u + call_index);
  }
}

TEST(ProgressThrottle, CompletionLineIsShownWheneverTreatedEqualsTotal) {
  // Whatever the time since the interval began, and whatever the marker would be.
  const timeval nows[] = {wall(50, 0), wall(50, 300000), wall(51, 0), wall(80, 0)};
  // Before completion the marker alternates with the refresh count, so both parities are tried.
  for (unsigned long refreshes_before : {0ul, 1ul}) {
    for (const timeval& now : nows) {
      SCOPED_TRACE(std::to_string(now.tv_sec) + "." + std::to_string(now.tv_usec) + " after " +
                   std::to_string(refreshes_before) + " refreshes");
      ProgressState<timeval> s;
      s.interval_start = wall(50, 0);
      s.treated = 20;
      s.total = 20;
      s.interval_count = 4;
      s.mean_rate = 3.0;
      s.refresh_count = refreshes_before;

      const std::string line = call_at(s, now, wall(90, 0));

      // rfind at position 0 tests how the line starts. The match ends before the rate, which
      // depends on the elapsed time, zero in the first case.
      EXPECT_EQ(line.rfind("\r \033[1;32m ******* Progress: 100.0% | Rate: ", 0), 0u) << line;
      EXPECT_NE(line.find("| Remain: 0s | Tree: 1/1 *******   \033[0m         "), std::string::npos)
          << line;
    }
  }
}

TEST(ProgressThrottle, MarkerBlinksAcrossRefreshesBeforeCompletion) {
  ProgressState<timeval> s;
  s.total = 1000;
  const char* expected[] = {"-------", "*******", "-------", "*******"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The previous refresh moved interval_start to its second reading, so the starts run 0, 2, 4,
    // 6 s and each call comes 2 s later.
    const long start = s.interval_start.tv_sec;
    const std::string line = call_at(s, wall(start + 2, 0), wall(start + 2, 0));
    EXPECT_EQ(leading_marker(line), expected[i]);
    EXPECT_EQ(trailing_marker(line), expected[i]);
  }
}

TEST(ProgressThrottle, MeanRateIsThePlainMeanOfIntervalRates) {
  // 150 calls in 1.5 s (100 per second), then 600 calls in 2 s (300 per second). The mean of
  // the two rates is 200; weighting by calls would give 750 / 3.5 s = 214.3.
  ProgressState<timeval> s;
  s.total = 100000;
  for (long i = 1; i <= 150; ++i) ASSERT_EQ(call_at(s, wall(0, i * 1000), wall(0, 0)), "");
  // This call finds 150 calls counted and is not one of them: 150 / 1.5 s = 100. It restarts the
  // interval at 10 s with itself as call 1.
  ASSERT_NE(call_at(s, wall(1, 500000), wall(10, 0)), "");
  EXPECT_DOUBLE_EQ(s.mean_rate, 100.0);

  // These 599 calls and the refreshing one make the 600 that the call at 12 s divides by 2 s.
  for (long i = 1; i < 600; ++i) ASSERT_EQ(call_at(s, wall(10, i * 1000), wall(0, 0)), "");
  const std::string line = call_at(s, wall(12, 0), wall(12, 0));

  EXPECT_DOUBLE_EQ(s.mean_rate, 200.0);
  EXPECT_NE(line.find("| Rate: 0.2k evt/s |"), std::string::npos) << line;
}

TEST(ProcessorClockThrottle, RefreshesOnlyAfterMoreThanAMillionTicks) {
  struct Case {
    long ticks;
    bool refreshes;
  };
  // The same strict limit as for timeval: exactly 1000000 ticks stay quiet, and so does a clock
  // that ran backwards.
  const Case cases[] = {{0, false}, {1000000, false}, {1000001, true}, {-5000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    ProgressState<long> s;
    s.interval_start = 7000000;
    s.treated = 10;
    s.interval_count = 3;
    s.total = 1000;

    const std::string line = call_at(s, 7000000 + c.ticks, 9000000L);

    EXPECT_EQ(!line.empty(), c.refreshes);
    EXPECT_EQ(s.now, 7000000 + c.ticks);
    EXPECT_EQ(s.interval_start, c.refreshes ? 9000000 : 7000000);
    EXPECT_EQ(s.treated, 11u);
    EXPECT_EQ(s.interval_count, c.refreshes ? 1u : 4u);
  }
}

TEST(ProcessorClockThrottle, RateCountsTicksAsMicroseconds) {
  ProgressState<long> s;
  s.interval_count = 30;
  s.total = 1000;

  const std::string line = call_at(s, 1500000L, 1500001L);  // 30 calls in 1.5 s

  EXPECT_DOUBLE_EQ(s.mean_rate, 20.0);
  // The percentage uses treated before this call adds itself: 0 of 1000 gives 0.0, where 1 would
  // give 0.1.
  EXPECT_EQ(line.rfind("\r \033[1;31m ------- Progress: \033[1;36m0.0% ", 0), 0u) << line;
}

}  // namespace
