#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/camera/CameraSetting.h"
#include "model/core/Result.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// A frame buffer lent by the receiver of a Live Source's frames.
struct LentFrame {
  std::span<std::uint8_t> Frame;  // a packed 1920x1080 NV12 frame (pitch 1920); empty when none is lent
  bool Kept = false;              // it holds the frame last drawn into it through the lender, untouched since
};

// Lends a Live Source the buffer its next frame goes into, so that the source draws straight
// where the engine reads the frame instead of handing over a frame to be copied. Called on the
// source's frame thread, like the frame callback, never concurrently with it.
class ILiveFrameLender {
 public:
  virtual ~ILiveFrameLender() = default;
  // The buffer to draw the next frame into; an empty one when none can be lent now, and the
  // frame then goes through the callback.
  virtual LentFrame Lend() = 0;
  // Takes the frame drawn into the buffer of the last Lend, as the callback takes a frame.
  virtual void Commit() = 0;
};

// The engine's frame callback: one 1920x1080 NV12 picture, valid only during the call. It
// copies the frame into the engine's newest-frame hand-off and returns without waiting for the
// tick; a frame of another size or with planes too small for their strides is refused there.
// It may come with a lender, which spares the copy to a source that draws its frames.
class LiveFrameHandler {
 public:
  using Deliver = std::function<void(const Nv12View& frame)>;

  LiveFrameHandler() = default;
  template <typename Callable, typename = std::enable_if_t<std::is_constructible_v<Deliver, Callable> &&
                                                           !std::is_same_v<std::decay_t<Callable>, LiveFrameHandler>>>
  LiveFrameHandler(Callable&& deliver) : deliver_(std::forward<Callable>(deliver)) {}
  LiveFrameHandler(Deliver deliver, std::shared_ptr<ILiveFrameLender> lender)
      : deliver_(std::move(deliver)), lender_(std::move(lender)) {}

  void operator()(const Nv12View& frame) const { deliver_(frame); }
  explicit operator bool() const { return static_cast<bool>(deliver_); }
  // The receiver's lender; null when it lends none.
  ILiveFrameLender* Lender() const { return lender_.get(); }

 private:
  Deliver deliver_;
  std::shared_ptr<ILiveFrameLender> lender_;
};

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
