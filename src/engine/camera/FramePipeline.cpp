#include "engine/camera/FramePipeline.h"

namespace pelmorant {

bool FramePipeline::Run(const ComposerInput& input, const std::optional<Nv12View>& keepLive, std::int64_t engineTime) {
  const std::optional<BaseFrame> base = FrameComposer::Choose(input);
  if (!base) return false;
  section_.WriteInPlace(base->Picture.UtcTicks(), [&](std::span<std::uint8_t> frame) {
    FrameComposer::Compose(*base, frame);
    // The face sensor sees the picture without the overlays; only the live picture alone is live.
    faces_.Offer(frame, input.StandInWeight == 0, engineTime);
    DrawOverlays(frame, engineTime);
  });
  if (keepLive) preview_.Offer(*keepLive);
  return true;
}

}  // namespace pelmorant
