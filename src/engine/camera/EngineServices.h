#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/camera/VirtualCamera.h"
#include "engine/faces/FaceSensing.h"
#include "model/core/Executor.h"
#include "model/time/Clocks.h"

namespace pelmorant {

// The thread pool the engine runs its shutdown on unless told otherwise.
std::shared_ptr<IExecutor> EngineThreadPool();

// What the engine takes from the program around it besides its options: its clocks, the pool
// its shutdown runs on, the maker of the virtual camera and the loader of the face sensor. Tests shift or drive the clocks
// to make time pass, and may step the tick by hand.
struct EngineServices {
  // The engine's own time: monotonic 100-ns ticks for timers, throttles and pacing.
  std::function<std::int64_t()> MonotonicNow = MonotonicTicks;
  // The frames' timestamps: UTC 100-ns ticks since the year 1.
  std::function<std::int64_t()> UtcNow = UtcNowTicks;
  // Makes the virtual camera when the options ask for one: by default with the installed host.
  VirtualCameraFactory CreateVirtualCamera = VirtualCamera::CreateInstalled;
  // Where the shutdown runs.
  std::shared_ptr<IExecutor> Pool = EngineThreadPool();
  // No tick thread: the caller runs each tick with PelmorantEngine::RunTick.
  bool ManualTick = false;
  // Loads the face sensor when face sensing first runs.
  FaceSensorLoader LoadFaceSensor = LoadOnnxFaceSensor;
};

}  // namespace pelmorant
