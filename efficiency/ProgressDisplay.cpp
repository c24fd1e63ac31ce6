#include "ProgressDisplay.h"

#include <ctime>
#include <limits>

#include "ProgressCore.h"

static_assert(CLOCKS_PER_SEC == progress::kTicksPerSecond,
              "the processor-clock form assumes one million clock() ticks per second");

namespace progress {

namespace {

constexpr char kHyphens[] = "-------";
constexpr char kAsterisks[] = "*******";

// Whole minutes above this do not fit an int; such an estimate is shown as "--".
constexpr double kMinutesLimit = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;

// GCC's and clang's 128-bit integer, which ISO C++ lacks (__extension__ tells
// -Wpedantic it is meant).
__extension__ typedef unsigned __int128 UInt128;

}  // namespace

double percent_done(unsigned long treated, unsigned long total) {
  if (total == 0) return 100.0;
  // 128 bits so that 100 × treated cannot wrap, even when treated has run past total.
  const UInt128 hundredfold = static_cast<UInt128>(treated) * 100u;
  return static_cast<double>(hundredfold / total);
}

double remaining_seconds(unsigned long treated, unsigned long total, double mean_rate) {
  if (treated >= total) return 0.0;
  return static_cast<double>(total - treated) / mean_rate;
}

RemainingText remaining_text(double seconds) {
  RemainingText out{};
  // Rejects NaN, infinity, negative and astronomically long estimates in one test, which also
  // keeps every conversion to int below in range.
  if (!(seconds >= 0.0 && seconds / 60 < kMinutesLimit)) {
    std::snprintf(out.text, sizeof out.text, "--");
  } else if (seconds > 60) {
    const int minutes = static_cast<int>(seconds / 60);
    const int rest = static_cast<int>(seconds - 60.0 * minutes);
    std::snprintf(out.text, sizeof out.text, "%dmin%ds", minutes, rest);
  } else {
    std::snprintf(out.text, sizeof out.text, "%ds", static_cast<int>(seconds));
  }
  return out;
}

void write_refresh(std::FILE* out, long double interval_seconds, unsigned long treated,
                   unsigned long interval_count, unsigned long total, double& mean_rate,
                   unsigned long& refresh_count, int tree_number, int tree_count) {
  const unsigned long n = ++refresh_count;
  // An interval of no measurable length (a final call right after a refresh, or a wall clock
  // set back) has no rate; it leaves the mean as it is instead of feeding it infinity or NaN.
  const double rate =
      interval_seconds > 0
          ? static_cast<double>(static_cast<long double>(interval_count) / interval_seconds)
          : mean_rate;
  mean_rate += (rate - mean_rate) / static_cast<double>(n);

  const bool complete = total == 0 || treated == total;
  const char* marker = (n % 2 == 1 && !complete) ? kHyphens : kAsterisks;
  const double percent = percent_done(treated, total);
  const RemainingText remain = remaining_text(remaining_seconds(treated, total, mean_rate));
  const double rate_k = mean_rate / 1000;
  if (complete) {
    std::fprintf(out,
                 "\r \033[1;32m %s Progress: %.1f%% | Rate: %.1fk evt/s | Remain: %s | Tree: "
                 "%d/%d %s   \033[0m         ",
                 marker, percent, rate_k, remain.text, tree_number, tree_count, marker);
  } else {
    std::fprintf(out,
                 "\r \033[1;31m %s Progress: \033[1;36m%.1f%% \033[1;31m| Rate: %.1fk evt/s | "
                 "Remain: %s | Tree: %d/%d %s   \033[0m         ",
                 marker, percent, rate_k, remain.text, tree_number, tree_count, marker);
  }
  std::fflush(out);
}

}  // namespace progress

void ProgressDisplay(timeval& interval_start, timeval& now, unsigned long& treated,
                     unsigned long& interval_count, unsigned long& total, double& mean_rate,
                     unsigned long& refresh_count, int& tree_number, int& tree_count) {
  const auto read_wall_clock = [](timeval& t) { gettimeofday(&t, nullptr); };
  progress::advance(read_wall_clock, stdout, interval_start, now, treated, interval_count, total,
                    mean_rate, refresh_count, tree_number, tree_count);
}

void ProgressDisplay(long& interval_start, long& now, unsigned long& treated,
                     unsigned long& interval_count, unsigned long& total, double& mean_rate,
                     unsigned long& refresh_count, int& tree_number, int& tree_count) {
  const auto read_processor_clock = [](long& ticks) { ticks = static_cast<long>(std::clock()); };
  progress::advance(read_processor_clock, stdout, interval_start, now, treated, interval_count,
                    total, mean_rate, refresh_count, tree_number, tree_count);
}
