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
#include "ProgressValues.h"

namespace {

constexpr unsigned kRestartEvery = 1024;

// The two clocks, as types: a call through them is as direct as the call they make.
struct WallClock {
  void operator()(timeval& reading) const { gettimeofday(&reading, nullptr); }
};
struct ProcessorClock {
  void operator()(long& reading) const { reading = static_cast<long>(std::clock()); }
};

// The bare clock reading, with the same restart bookkeeping as the calls below.
template <typename Time, typename ReadClock>
void ClockAlone(benchmark::State& state) {
  const ReadClock read_clock;
  Time start{};
  Time now{};
  unsigned i = 0;
  for (auto _ : state) {
    read_clock(now);
    benchmark::DoNotOptimize(now);
    if (++i % kRestartEvery == 0) start = now;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(start);
}

// ProgressDisplay's call for a run that never reaches its total; the interval
// starts at a fresh reading of the clock the call itself reads.
template <typename Time, typename ReadClock>
void DisplayWithoutRefresh(benchmark::State& state) {
  const ReadClock read_clock;
  ProgressValues<Time> p;
  p.total = std::numeric_limits<unsigned long>::max();
  read_clock(p.interval_start);
  unsigned i = 0;
  for (auto _ : state) {
    ProgressDisplay(p.interval_start, p.now, p.treated, p.interval_count, p.total, p.mean_rate,
                    p.refresh_count, p.tree_number, p.tree_count);
    benchmark::DoNotOptimize(p);
    if (++i % kRestartEvery == 0) p.interval_start = p.now;
    benchmark::ClobberMemory();
  }
  if (p.refresh_count != 0) state.SkipWithError("a refresh happened: not the common path");
  if (p.treated != static_cast<unsigned long>(state.iterations()))
    state.SkipWithError("the call did not count every iteration");
}

// Under the names bench/run asks for.
[[maybe_unused]] const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_Gettimeofday", ClockAlone<timeval, WallClock>);
  benchmark::RegisterBenchmark("BM_ProgressDisplayWallClockNoRefresh",
                               DisplayWithoutRefresh<timeval, WallClock>);
  benchmark::RegisterBenchmark("BM_Clock", ClockAlone<long, ProcessorClock>);
  benchmark::RegisterBenchmark("BM_ProgressDisplayProcessorClockNoRefresh",
                               DisplayWithoutRefresh<long, ProcessorClock>);
  return true;
}();

}  // namespace
