#include "engine/camera/FramePipeline.h"

namespace pelmorant {

bool FramePipeline::Run(const ComposerInput& input, const std::optional<Nv12View>& keepLive, std::int64_t engineTime) {
  const std::optional<Nv12View> base = composer_.Compose(input);
  if (!base) return false;
  section_.Write(DrawOverlays(*base, engineTime));
  if (keepLive) preview_.Offer(*keepLive);
  return true;
}

}  // namespace pelmorant
