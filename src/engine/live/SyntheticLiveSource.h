#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/live/ILiveSource.h"
#include "engine/live/LiveDelivery.h"
#include "platform/core/Threads.h"

namespace pelmorant {

// The synthetic test pattern: a Live Source that needs no camera and draws a numbered picture
// (SyntheticPattern) 30 times a second on its thread "Pelmorant synthetic Live Source". It has no
// settings and no replacement.
class SyntheticLiveSource final : public ILiveSource {
 public:
  SyntheticLiveSource();
  ~SyntheticLiveSource() override;
  SyntheticLiveSource(const SyntheticLiveSource&) = delete;
  SyntheticLiveSource& operator=(const SyntheticLiveSource&) = delete;

  static constexpr const char* kName = "Synthetic test pattern";

  std::string Name() const override { return kName; }
  // Returns once the thread is ready to draw, or the error that kept it from being ready.
  // A later failure reaches onFailure once as "Synthetic source failed: " + its description.
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override;
  // Stops the thread, waiting for it at most 2 s; once it returns no handler call runs or begins.
  void DisposeAsync() override;

  // While stalled the thread keeps its pace but draws and delivers nothing; the numbers go on
  // where they stopped.
  void SetStalled(bool stalled) { state_->Stalled.store(stalled); }
  bool Stalled() const { return state_->Stalled.load(); }

 private:
  struct State {
    std::atomic<bool> Stalled{false};
    std::uint64_t Delivered = 0;  // the thread's own
  };

  const std::shared_ptr<State> state_;
  std::shared_ptr<LiveDelivery> delivery_;
  BoundedThread thread_;
};

}  // namespace pelmorant
