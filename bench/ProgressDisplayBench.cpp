// Cost of ProgressDisplay's common path (no refresh) next to the clock reading it makes.
//
// Every loop carries the same bookkeeping: every kRestartEvery iterations it restarts the
// progress interval from the last reading, so that the interval never lasts a second and the
// measured call never takes the refresh path. A run that refreshed anyway reports an error.

#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <ctime>
#include <limits>

#include "ProgressDisplay.h"

namespace {

constexpr unsigned kRestartEvery = 1024;

// The nine progress values, set up for a run that never reaches its total.
template <typename Time>
struct Progress {
  Time interval_start{};
  Time now{};
  unsigned long treated = 0;
  unsigned long interval_count = 0;
  unsigned long total = std::numeric_limits<unsigned long>::max();
  double mean_rate = 0.0;
  unsigned long refresh_count = 0;
  int tree_number = 1;
  int tree_count = 1;
};

void report(benchmark::State& state, unsigned long refresh_count, unsigned long treated) {
  if (refresh_count != 0) state.SkipWithError("a refresh happened: not the common path");
  if (treated != static_cast<unsigned long>(state.iterations()))
    state.SkipWithError("the call did not count every iteration");
}

void BM_Gettimeofday(benchmark::State& state) {
  timeval start{};
  timeval now{};
  unsigned i = 0;
  for (auto _ : state) {
    gettimeofday(&now, nullptr);
    benchmark::DoNotOptimize(now);
    if (++i % kRestartEvery == 0) start = now;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(start);
}
BENCHMARK(BM_Gettimeofday);

void BM_ProgressDisplayWallClockNoRefresh(benchmark::State& state) {
  Progress<timeval> p;
  gettimeofday(&p.interval_start, nullptr);
  unsigned i = 0;
  for (auto _ : state) {
    ProgressDisplay(p.interval_start, p.now, p.treated, p.interval_count, p.total, p.mean_rate,
                    p.refresh_count, p.tree_number, p.tree_count);
    benchmark::DoNotOptimize(p);
    if (++i % kRestartEvery == 0) p.interval_start = p.now;
    benchmark::ClobberMemory();
  }
  report(state, p.refresh_count, p.treated);
}
BENCHMARK(BM_ProgressDisplayWallClockNoRefresh);

void BM_Clock(benchmark::State& state) {
  long start = 0;
  long now = 0;
  unsigned i = 0;
  for (auto _ : state) {
    now = static_cast<long>(std::clock());
    benchmark::DoNotOptimize(now);
    if (++i % kRestartEvery == 0) start = now;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(start);
}
BENCHMARK(BM_Clock);

void BM_ProgressDisplayProcessorClockNoRefresh(benchmark::State& state) {
  Progress<long> p;
  p.interval_start = static_cast<long>(std::clock());
  unsigned i = 0;
  for (auto _ : state) {
    ProgressDisplay(p.interval_start, p.now, p.treated, p.interval_count, p.total, p.mean_rate,
                    p.refresh_count, p.tree_number, p.tree_count);
    benchmark::DoNotOptimize(p);
    if (++i % kRestartEvery == 0) p.interval_start = p.now;
    benchmark::ClobberMemory();
  }
  report(state, p.refresh_count, p.treated);
}
BENCHMARK(BM_ProgressDisplayProcessorClockNoRefresh);

}  // namespace
