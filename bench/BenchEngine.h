#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/camera/PelmorantEngine.h"
#include "engine/live/SyntheticLiveSource.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/time/TimeProvider.h"
#include "tests/support/RunTask.h"
#include "tests/support/TestEngineHost.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant::bench {

// A camera engine for view-model benchmarks: the synthetic pattern, no virtual camera, ticks only
// by hand, its files in `dataFolder`.
inline std::shared_ptr<PelmorantEngine> StartBenchEngine(const std::filesystem::path& dataFolder) {
  EngineOptions options;
  options.DataFolder = dataFolder;
  options.CreateVirtualCamera = false;
  EngineServices services;
  services.ManualTick = true;
  return PelmorantEngine::StartAsync(options, std::make_shared<SyntheticLiveSource>(), [](const std::string&) {},
                                     services)
      .Engine;
}

// A main view model on a bench engine, initialised, its files in `dataFolder`; the engine ends
// after the view model.
struct BenchViewModel {
  explicit BenchViewModel(const std::filesystem::path& dataFolder)
      : Engine(StartBenchEngine(dataFolder)),
        Vm(MainViewModel::Create(std::make_shared<testing::TestEngineHost>(Engine, Pool, dataFolder / "ai"), nullptr,
                                 dataFolder, dataFolder / "program", std::make_shared<SystemTimeProvider>(), Ui, Pool)) {
    testing::RunToEnd(Vm->InitializeAsync(), [this](const std::function<bool()>& done) { Ui->RunUntil(done); });
  }
  ~BenchViewModel() {
    Vm.reset();
    Engine->DisposeAsync().Wait();
  }

  std::shared_ptr<PelmorantEngine> Engine;
  std::shared_ptr<ManualDispatcher> Ui = std::make_shared<ManualDispatcher>();
  std::shared_ptr<ThreadPool> Pool = std::make_shared<ThreadPool>(1);
  std::shared_ptr<MainViewModel> Vm;
};

}  // namespace pelmorant::bench
