#pragma once

// The progress line's logic, given its clock and its output stream so that tests can script
// time and capture the bytes. ProgressDisplay's two public forms are thin wrappers over
// `progress::advance`.

#include <sys/time.h>

#include <cstdint>
#include <cstdio>

namespace progress {

// a - b for signed 64-bit readings; wraps instead of overflowing on absurd inputs.
inline std::int64_t wrapping_difference(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Length of the current interval on the wall clock.
struct WallInterval {
  double seconds;
  bool is_over() const { return seconds > 1.0; }
  long double length_seconds() const { return seconds; }
};

inline WallInterval interval_between(const timeval& start, const timeval& now) {
  const double usec = static_cast<double>(wrapping_difference(now.tv_usec, start.tv_usec));
  const double sec = static_cast<double>(wrapping_difference(now.tv_sec, start.tv_sec));
  return {usec * 0.000001 + sec};
}

// clock() counts one million ticks per second on POSIX systems.
constexpr std::int64_t kTicksPerSecond = 1000000;

// Length of the current interval on the processor clock, in ticks.
struct TickInterval {
  std::int64_t ticks;
  bool is_over() const { return ticks > kTicksPerSecond; }
  long double length_seconds() const { return static_cast<long double>(ticks) / kTicksPerSecond; }
};

inline TickInterval interval_between(long start, long now) {
  return {wrapping_difference(now, start)};
}

// Percentage done as a whole number of percent (truncated); 100 when `total` is zero, above
// 100 when `treated` has run past `total`.
double percent_done(unsigned long treated, unsigned long total);

// Seconds left at `mean_rate` entries per second: 0 once nothing is left, infinite at rate 0.
double remaining_seconds(unsigned long treated, unsigned long total, double mean_rate);

// "1min33s" above one minute, "60s" up to it, "--" when the estimate is not a usable time.
struct RemainingText {
  char text[32];
};
RemainingText remaining_text(double seconds);

// One refresh: updates `refresh_count` and `mean_rate`, prints the line to `out` and flushes.
// `interval_count` is the number of calls counted since the previous refresh.
void write_refresh(std::FILE* out, long double interval_seconds, unsigned long treated,
                   unsigned long interval_count, unsigned long total, double& mean_rate,
                   unsigned long& refresh_count, int tree_number, int tree_count);

// The refresh branch of `advance`, kept out of line so that the common path stays small.
template <typename Time, typename ReadClock>
[[gnu::noinline, gnu::cold]] void refresh(ReadClock& read_clock, std::FILE* out,
                                          long double interval_seconds, Time& interval_start,
                                          unsigned long& treated, unsigned long& interval_count,
                                          const unsigned long& total, double& mean_rate,
                                          unsigned long& refresh_count, const int& tree_number,
                                          const int& tree_count) {
  write_refresh(out, interval_seconds, treated, interval_count, total, mean_rate, refresh_count,
                tree_number, tree_count);
  interval_count = 0;
  read_clock(interval_start);  // a fresh reading: the printing took time too
  ++treated;
  ++interval_count;
}

// One call of ProgressDisplay. `read_clock(Time&)` stores a reading (timeval or clock ticks)
// into its argument. The common path reads the clock once, compares and counts; only a refresh
// prints.
template <typename Time, typename ReadClock>
inline void advance(ReadClock&& read_clock, std::FILE* out, Time& interval_start, Time& now,
                    unsigned long& treated, unsigned long& interval_count,
                    const unsigned long& total, double& mean_rate, unsigned long& refresh_count,
                    const int& tree_number, const int& tree_count) {
  read_clock(now);
  const auto interval = interval_between(interval_start, now);
  if (!interval.is_over() && treated < total) {
    ++treated;
    ++interval_count;
    return;
  }
  refresh(read_clock, out, interval.length_seconds(), interval_start, treated, interval_count,
          total, mean_rate, refresh_count, tree_number, tree_count);
}

}  // namespace progress
