#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/camera/PelmorantEngine.h"
#include "engine/live/SyntheticLiveSource.h"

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

}  // namespace pelmorant::bench
