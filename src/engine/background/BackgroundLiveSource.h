#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/background/BackgroundEffect.h"
#include "engine/live/ILiveSource.h"
#include "model/framing/CameraFraming.h"

namespace pelmorant {

// A Live Source that applies, on the wrapped source's frame thread, first the face framing's
// crop (when it is not the whole frame) and then the background effect, and hands the result
// to the engine. While neither changes the frame, the wrapped source may draw straight into a
// buffer the engine lends. Everything else is the wrapped source's. A frame that fails anywhere is dropped
// and reported through the effect, once per distinct message.
class BackgroundLiveSource final : public ILiveSource {
 public:
  // `framing` may be null: no crop.
  BackgroundLiveSource(std::shared_ptr<ILiveSource> wrapped, std::shared_ptr<BackgroundEffect> effect,
                       std::shared_ptr<CameraFraming> framing);

  std::string Name() const override { return wrapped_->Name(); }
  bool SharedWithAnotherApp() const override { return wrapped_->SharedWithAnotherApp(); }
  std::vector<CameraSetting> Settings() override { return wrapped_->Settings(); }
  Result<> SetSetting(const std::string& name, double value, bool automatic) override {
    return wrapped_->SetSetting(name, value, automatic);
  }
  // The wrapped source's replacement wrapped with the same effect and framing; none without one.
  std::shared_ptr<ILiveSource> CreateReplacement() override;
  // Forgets the effect's mask and starts the wrapped source with this wrapper's frame handler.
  Result<> StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) override;
  void DisposeAsync() override { wrapped_->DisposeAsync(); }

  const std::shared_ptr<ILiveSource>& Wrapped() const { return wrapped_; }

 private:
  // What the frame handler uses; shared with it, so that it may outlive this wrapper while the
  // wrapped source still runs.
  struct FramePath;

  std::shared_ptr<ILiveSource> wrapped_;
  std::shared_ptr<BackgroundEffect> effect_;
  std::shared_ptr<CameraFraming> framing_;
  std::shared_ptr<FramePath> path_;
};

}  // namespace pelmorant
