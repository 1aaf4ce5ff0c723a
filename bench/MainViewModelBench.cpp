#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchEngine.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/time/TimeProvider.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::bench {
namespace {

// One saved choice: what the UI thread pays at every change of a setting ("app.json" written and
// replaced in a temporary folder).
void BM_SavePreferences(benchmark::State& state) {
  testing::TempFolder folder;
  auto engine = StartBenchEngine(folder.Path());
  {
    auto ui = std::make_shared<ManualDispatcher>();
    auto pool = std::make_shared<ThreadPool>(1);
    auto vm =
        MainViewModel::Create(std::make_shared<testing::TestEngineHost>(engine, pool, folder / "ai"), nullptr,
                              folder.Path(), folder / "program", std::make_shared<SystemTimeProvider>(), ui, pool);
    SyncWait(vm->InitializeAsync());
    AppPreferences preferences = *vm->Preferences();
    for (auto _ : state) {
      preferences.StandInBorder = !preferences.StandInBorder;
      vm->SavePreferences(preferences);
    }
    if (vm->HasError()) state.SkipWithError(vm->ErrorMessage()->c_str());
  }
  engine->DisposeAsync().Wait();
}
BENCHMARK(BM_SavePreferences)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorant::bench
