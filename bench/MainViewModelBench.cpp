#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchEngine.h"
#include "tests/support/TempFolder.h"

namespace pelmorant::bench {
namespace {

// One saved choice: what the UI thread pays at every change of a setting ("app.json" written and
// replaced in a temporary folder).
void BM_SavePreferences(benchmark::State& state) {
  testing::TempFolder folder;
  BenchViewModel bench(folder.Path());
  AppPreferences preferences = *bench.Vm->Preferences();
  for (auto _ : state) {
    preferences.StandInBorder = !preferences.StandInBorder;
    bench.Vm->SavePreferences(preferences);
  }
  if (bench.Vm->HasError()) state.SkipWithError(bench.Vm->ErrorMessage()->c_str());
}
BENCHMARK(BM_SavePreferences)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
