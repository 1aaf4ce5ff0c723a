/*
 * Puts itself between a wrapped Live Source and the engine. StartAsync keeps the engine's handler
 * in a FramePath and gives the wrapped source a handler that runs each frame through crop, then
 * effect, then delivery. The same FramePath is the lender the wrapped source sees, and it passes
 * on the engine's buffers only while a frame needs no change. The cropped and composed pictures
 * live in buffers that are reused from frame to frame.
 */
#include "engine/background/BackgroundLiveSource.h"

#include <optional>

#include "model/frames/Nv12Cropper.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

// Lends the wrapped source the engine's buffers while a frame passes unchanged: no crop, no effect.
struct BackgroundLiveSource::FramePath final : ILiveFrameLender {
  FramePath(std::shared_ptr<BackgroundEffect> effect, std::shared_ptr<CameraFraming> framing)
      : Effect(std::move(effect)), Framing(std::move(framing)) {}

  std::shared_ptr<BackgroundEffect> Effect;
  std::shared_ptr<CameraFraming> Framing;
  // Set by StartAsync before the wrapped source gets this path; both the frame and the lending
  // members depend on it.
  LiveFrameHandler Deliver;
  std::vector<std::uint8_t> Output = std::vector<std::uint8_t>(kNv12FrameBytes);
  // Made when the framing first crops.
  std::vector<std::uint8_t> Cropped;
  std::optional<Nv12Cropper> Cropper;

  LentFrame Lend() override {
    ILiveFrameLender* lender = Deliver.Lender();
    // Mode and crop are asked anew on each call, so turning on an effect or a crop stops the
    // lending with the next one.
    if (!lender || Effect->Mode() != BackgroundMode::Off || (Framing && !CameraFraming::IsWhole(Framing->Crop()))) {
      return {};
    }
    return lender->Lend();
  }
  // The lender is not checked for null here, so this may only follow a Lend that passed on a
  // buffer.
  void Commit() override { Deliver.Lender()->Commit(); }

  void OnFrame(const Nv12View& frame) {
    try {
      Nv12View source = frame;
      if (Framing) {
        // Read once per frame, so that the test and the scaling use the same rectangle.
        const PixelRect crop = Framing->Crop();
        if (!CameraFraming::IsWhole(crop)) {
          if (!Cropper) {
            Cropper.emplace();
            Cropped.resize(kNv12FrameBytes);
          }
          Cropper->Scale(frame.Luma(), frame.LumaStride(), frame.Chroma(), frame.ChromaStride(), crop, Cropped);
          source = Nv12View::FromFrame(Cropped, frame.UtcTicks());
        }
      }
      const Nv12View checked(source.Luma(), source.LumaStride(), source.Chroma(), source.ChromaStride(), kNv12Width,
                             kNv12Height, source.UtcTicks());
      if (Effect->Process(checked, Output)) {
        Deliver(Nv12View::FromFrame(Output, source.UtcTicks()));
      } else {
        Deliver(source);
      }
    } catch (...) {
      // Deliver runs inside the try as well, so an exception from the engine's handler also ends
      // here instead of reaching the wrapped source's thread.
      Effect->Report(std::current_exception());
    }
  }
};

BackgroundLiveSource::BackgroundLiveSource(std::shared_ptr<ILiveSource> wrapped,
                                           std::shared_ptr<BackgroundEffect> effect,
                                           std::shared_ptr<CameraFraming> framing)
    : wrapped_(std::move(wrapped)),
      effect_(std::move(effect)),
      framing_(std::move(framing)),
      path_(std::make_shared<FramePath>(effect_, framing_)) {}

std::shared_ptr<ILiveSource> BackgroundLiveSource::CreateReplacement() {
  std::shared_ptr<ILiveSource> replacement = wrapped_->CreateReplacement();
  if (!replacement) return nullptr;
  // The replacement shares effect and framing, but its constructor makes a new FramePath with its
  // own buffers and handler.
  return std::make_shared<BackgroundLiveSource>(std::move(replacement), effect_, framing_);
}

Result<> BackgroundLiveSource::StartAsync(LiveFrameHandler onFrame, LiveFailureHandler onFailure) {
  // The handler and the empty mask must be in place before the wrapped source starts, since frames
  // may arrive from then on.
  path_->Deliver = std::move(onFrame);
  effect_->Restart();
  return wrapped_->StartAsync(LiveFrameHandler([path = path_](const Nv12View& frame) { path->OnFrame(frame); }, path_),
                              std::move(onFailure));
}

}  // namespace pelmorant
