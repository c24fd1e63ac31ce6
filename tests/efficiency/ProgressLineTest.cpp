// What a refreshed progress line shows: formats, percentage, rate, remaining time, and the
// inputs that have no natural answer (no total, no rate yet, a run past its total).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ProgressHarness.h"

namespace {

using progress_testing::call_at;
using progress_testing::ProgressState;
using progress_testing::wall;

std::string running_line(const std::string& marker, const std::string& percent,
                         const std::string& rate, const std::string& remain,
                         const std::string& trees) {
  return "\r \033[1;31m " + marker + " Progress: \033[1;36m" + percent +
         "% \033[1;31m| Rate: " + rate + "k evt/s | Remain: " + remain + " | Tree: " + trees + " " +
         marker + "   \033[0m         ";
}

std::string completion_line(const std::string& percent, const std::string& rate,
                            const std::string& remain, const std::string& trees) {
  return "\r \033[1;32m ******* Progress: " + percent + "% | Rate: " + rate +
         "k evt/s | Remain: " + remain + " | Tree: " + trees + " *******   \033[0m         ";
}

TEST(ProgressLine, WorkedExampleIsPrintedByteForByte) {
  ProgressState<timeval> s;
  s.interval_start = wall(100, 0);
  s.treated = 249;
  s.total = 1000;
  s.interval_count = 10;
  s.tree_number = 2;
  s.tree_count = 5;

  const std::string line = call_at(s, wall(101, 250000), wall(101, 250400));

  EXPECT_EQ(line, running_line("-------", "24.0", "0.0", "1min33s", "2/5"));
  EXPECT_EQ(s.refresh_count, 1u);
  EXPECT_DOUBLE_EQ(s.mean_rate, 8.0);
}

TEST(ProgressLine, ReachingTheTotalPrintsTheCompletionLine) {
  ProgressState<timeval> s;
  s.interval_start = wall(100, 0);
  s.treated = 1000;
  s.total = 1000;
  s.interval_count = 3000;
  s.mean_rate = 3000.0;
  s.refresh_count = 2;  // the third refresh would show hyphens on a running line
  s.tree_number = 5;
  s.tree_count = 5;

  const std::string line = call_at(s, wall(101, 0), wall(101, 10));

  EXPECT_EQ(line, completion_line("100.0", "3.0", "0s", "5/5"));
}

TEST(ProgressLine, PercentageIsTruncatedToWholePercent) {
  ProgressState<timeval> s;
  s.treated = 999;
  s.total = 1000;
  s.mean_rate = 1.0;

  const std::string line = call_at(s, wall(2, 0), wall(2, 1));

  EXPECT_NE(line.find("Progress: \033[1;36m99.0% "), std::string::npos) << line;
}

TEST(ProgressLine, PercentDoneIsExactAndNeverWraps) {
  constexpr unsigned long kMax = std::numeric_limits<unsigned long>::max();
  struct Case {
    unsigned long treated, total;
    double percent;
  };
  const Case cases[] = {
      {249, 1000, 24.0},   {999, 1000, 99.0},      {1000, 1000, 100.0},
      {0, 0, 100.0},       {7, 0, 100.0},          {1500, 1000, 150.0},
      {kMax, kMax, 100.0}, {kMax - 1, kMax, 99.0}, {kMax, 1, static_cast<double>(kMax) * 100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.treated) + " of " + std::to_string(c.total));
    EXPECT_DOUBLE_EQ(progress::percent_done(c.treated, c.total), c.percent);
  }
}

TEST(RemainingTime, FormatsMinutesOnlyAboveOneMinute) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0s"},      {59.9, "59s"},       {60.0, "60s"},        {60.5, "1min0s"},
      {61.9, "1min1s"}, {93.875, "1min33s"}, {3599.9, "59min59s"}, {7322.0, "122min2s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_STREQ(progress::remaining_text(c.seconds).text, c.text);
  }
}

TEST(RemainingTime, ShowsDashesWhenTheEstimateIsNotATime) {
  const double cases[] = {
      std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -1.0,
      1e300,                                         // minutes far beyond an int
      (std::numeric_limits<int>::max() + 1.0) * 60,  // first whole minute count that overflows
  };
  for (double seconds : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_STREQ(progress::remaining_text(seconds).text, "--");
  }
  // The largest minute count that still fits is shown in full.
  const double largest = std::numeric_limits<int>::max() * 60.0 + 30.0;
  EXPECT_STREQ(progress::remaining_text(largest).text, "2147483647min30s");
}

TEST(ProgressLine, ZeroTotalShowsTheCompletionLine) {
  ProgressState<timeval> s;  // an input with no entries: treated 0, total 0
  s.tree_number = 0;
  s.tree_count = 0;

  const std::string first = call_at(s, wall(0, 500), wall(0, 600));
  EXPECT_EQ(first, completion_line("100.0", "0.0", "0s", "0/0"));

  // Calling again (treated now 1) still shows completion, not a division by zero. Its
  // interval of 100 us held one call: 10000 per second, a mean of 5000 over two intervals.
  const std::string again = call_at(s, wall(0, 700), wall(0, 800));
  EXPECT_EQ(again, completion_line("100.0", "5.0", "0s", "0/0"));
}

TEST(ProgressLine, ZeroMeanRateShowsDashesForRemainingTime) {
  // The first call comes more than a second after the start: no call was counted.
  ProgressState<timeval> s;
  s.total = 1000;
  s.tree_number = 1;
  s.tree_count = 3;

  const std::string line = call_at(s, wall(5, 0), wall(5, 1));

  EXPECT_EQ(line, running_line("-------", "0.0", "0.0", "--", "1/3"));
  EXPECT_EQ(s.mean_rate, 0.0);
}

TEST(ProgressLine, RunPastTheTotalShowsTruePercentageAndNothingRemaining) {
  ProgressState<timeval> s;
  s.treated = 1500;
  s.total = 1000;
  s.interval_count = 10;
  s.mean_rate = 2000.0;
  s.refresh_count = 1;

  const std::string line = call_at(s, wall(0, 100), wall(0, 200));

  EXPECT_EQ(line, running_line("*******", "150.0", "51.0", "0s", "1/1"));
}

TEST(ProgressLine, IntervalOfNoLengthLeavesTheMeanRateUnchanged) {
  // A final call in the same clock reading as the previous refresh, or after the wall clock
  // was set back, has no rate of its own.
  const timeval nows[] = {wall(10, 0), wall(9, 0)};
  for (const timeval& now : nows) {
    SCOPED_TRACE(now.tv_sec);
    ProgressState<timeval> s;
    s.interval_start = wall(10, 0);
    s.treated = 1000;
    s.total = 1000;
    s.interval_count = 1;
    s.mean_rate = 4000.0;
    s.refresh_count = 3;

    const std::string line = call_at(s, now, wall(10, 5));

    EXPECT_EQ(line, completion_line("100.0", "4.0", "0s", "1/1"));
    EXPECT_DOUBLE_EQ(s.mean_rate, 4000.0);
    EXPECT_EQ(s.refresh_count, 4u);
  }
}

}  // namespace
