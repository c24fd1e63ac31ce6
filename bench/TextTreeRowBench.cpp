// Cost of one text tree row: parse_row storing the values, parse_row only checking
// them, and the floor of converting the same five numbers with std::from_chars at
// positions known in advance.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "qel_root_subset/TextTreeFormat.h"

namespace {

using qel_root_subset::Branch;
using qel_root_subset::Slot;

// Rows as the sample generator writes them.
const std::array<std::string_view, 4> kRows = {
    "121.78 2.385009811036725 2.8350668542164517 1 3",
    "344.28 0.6046236450093526 2.957822882186086 1 16",
    "867.38 1.2969229891206933 0.562050991988383 0 0",
    "1112.08 2.161243632819584 2.6305719522466835 0 0",
};

const std::vector<Branch> kBranches = {
    {"Energy", 'D'}, {"Theta", 'D'}, {"Phi", 'D'}, {"FullEnergy", 'I'}, {"Flange", 'I'}};

void parse_rows(benchmark::State& state, bool store) {
  std::array<Slot, 5> values{};
  std::string error;
  std::size_t i = 0;
  for (auto _ : state) {
    const bool ok = qel_root_subset::parse_row(kRows[i++ % kRows.size()], kBranches,
                                               store ? values.data() : nullptr, error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(values);
  }
  state.SetBytesProcessed(static_cast<long>(state.iterations()) * 48);
}

void BM_ParseRowStoring(benchmark::State& state) {
  parse_rows(state, true);
}
BENCHMARK(BM_ParseRowStoring);

void BM_ParseRowChecking(benchmark::State& state) {
  parse_rows(state, false);
}
BENCHMARK(BM_ParseRowChecking);

// Three doubles and two ints straight from_chars, each starting after one blank.
void BM_FromCharsFloor(benchmark::State& state) {
  double d[3];
  int n[2];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view row = kRows[i++ % kRows.size()];
    const char* p = row.data();
    const char* const end = p + row.size();
    for (double& x : d) p = std::from_chars(p, end, x).ptr + 1;
    for (int& x : n) p = std::from_chars(p, end, x).ptr + 1;
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<long>(state.iterations()) * 48);
}
BENCHMARK(BM_FromCharsFloor);

}  // namespace
