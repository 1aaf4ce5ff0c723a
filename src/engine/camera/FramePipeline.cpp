#include "engine/camera/FramePipeline.h"

namespace pelmorant {

bool FramePipeline::Run(const ComposerInput& input, const std::optional<Nv12View>& keepLive, std::int64_t engineTime) {
  const std::optional<BaseFrame> base = FrameComposer::Choose(input);
  if (!base) return false;
  section_.WriteInPlace(base->Picture.UtcTicks(), [&](std::span<std::uint8_t> frame) {
    FrameComposer::Compose(*base, frame);
    DrawOverlays(frame, engineTime);
  });
  if (keepLive) preview_.Offer(*keepLive);
  return true;
}

}  // namespace pelmorant
