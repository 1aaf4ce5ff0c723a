#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/camera/CameraSetting.h"
#include "model/core/Result.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The engine's frame callback: one 1920x1080 NV12 picture, valid only during the call. It
// copies the frame into the engine's newest-frame hand-off and returns without waiting for the
// tick; a frame of another size or with planes too small for their strides is refused there.
using LiveFrameHandler = std::function<void(const Nv12View& frame)>;

// Told, on any thread, when a started Live Source fails.
using LiveFailureHandler = std::function<void(const std::string& failure)>;

// A source of live frames. StartAsync and DisposeAsync block until done; the engine calls
// them from its thread pool. A source calls its frame handler from one thread of its own,
// never concurrently with itself.
class ILiveSource {
 public:
  virtual ~ILiveSource() = default;

  virtual std::string Name() const = 0;
  virtual bool SharedWithAnotherApp() const { return false; }
  virtual std::vector<CameraSetting> Settings() { return {}; }
  virtual Result<> SetSetting(const std::string& name, double value, bool automatic) {
    (void)name, (void)value, (void)automatic;
    return Result<>::Fail(Name() + " has no settings to change.");
  }
  // A new, not yet started source that the engine's recovery starts in place of this one;
  // none when this source cannot be replaced.
  virtual std::shared_ptr<ILiveSource> CreateReplacement() { return nullptr; }
  // Opens the source and starts its frames; a failure is the user-readable reason.
  virtual Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) = 0;
  // Stops the frames and releases the source; safe to call more than once.
  virtual void DisposeAsync() = 0;
};

}  // namespace pelmorant
