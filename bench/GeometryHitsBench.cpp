// The list mode of interaction_geometry against a bare loop over the solver calls,
// over the same million hits in one run: what reading the list, formatting and
// collecting the CSV add per hit. Both report hits per second (items_per_second).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "CrossSectionFile.h"
#include "HitList.h"
#include "HitListRun.h"
#include "TExogamGeo.h"

namespace {

constexpr int kHits = 1000000;

// Every flange, crystal and segment in turn, at energies across the bundled table (MeV).
const std::string& HitListText() {
  static const std::string text = [] {
    const char* const energies[] = {"0.122", "0.344", "0.662", "1.173", "1.332", "2.614"};
    std::string list;
    for (int i = 0; i < kHits; ++i) {
      list += std::to_string(1 + i % 18) + ' ' + std::to_string(i / 18 % 4) + ' ' +
              std::to_string(1 + i / 72 % 4) + ' ' + energies[i / 288 % 6] + '\n';
    }
    return list;
  }();
  return text;
}

TExogamGeo Model() {
  std::map<unsigned int, double> distances;  // mm
  for (unsigned int flange = 1; flange <= 18; ++flange) distances[flange] = 147.0;
  TExogamGeo model(distances, -39.0, load_cross_section_table(BUNDLED_DATA_FILE));
  model.set_console_output(false);
  return model;
}

// The floor: the hits already in memory, the model's calls and the angles, nothing else.
void BM_SolverCalls(benchmark::State& state) {
  std::istringstream in(HitListText());
  const std::vector<Hit> hits = read_hit_list(in, "bench");
  TExogamGeo model = Model();
  Vector3D source(0, 0, -39);
  const Vector3D z_axis(0, 0, 1);
  for (auto _ : state) {
    double sum = 0;
    for (const Hit& hit : hits) {
      model.SetGammaInteractionPoint(hit.flange, hit.crystal, hit.segment, hit.energy);
      const Vector3D v = model.newton_raphson(1.5, source, 1e-6, 100);
      sum += v.angle(z_axis) + v.angle(Vector3D(1, 0, 0)) + v.angle(Vector3D(0, 1, 0));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}

// The list mode as the program runs it with -O: the text read, every hit solved and
// its CSV line collected into the file's content.
void BM_ListMode(benchmark::State& state) {
  TExogamGeo model = Model();
  Vector3D source(0, 0, -39);
  for (auto _ : state) {
    std::istringstream in(HitListText());
    const std::vector<Hit> hits = read_hit_list(in, "bench");
    std::string csv;
    csv.reserve(128 * (hits.size() + 1));  // as the program does
    const auto failed =
        solve_hit_list(model, hits, source, [&csv](const std::string& piece) { csv += piece; });
    benchmark::DoNotOptimize(failed);
    benchmark::DoNotOptimize(csv.data());
  }
  state.SetItemsProcessed(state.iterations() * kHits);
}

BENCHMARK(BM_SolverCalls)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListMode)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
