/*
 * Lays the published overlays over one output frame, in list order, and copies the frame only when
 * there is something in the list.
 */
#include "engine/overlays/OverlayDrawing.h"

#include "engine/camera/LatestFrame.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

Nv12View OverlayDrawing::Draw(const Nv12View& frame, std::int64_t time) {
  // Loaded once, so this list and its frames stay alive and unchanged if Publish swaps in another
  // during the draw.
  const std::shared_ptr<const List> list = list_.load();
  if (list->empty()) return frame;
  LatestFrame::CopyPlane(frame.Luma(), frame.LumaStride(), buffer_.Luma(), kNv12Height);
  LatestFrame::CopyPlane(frame.Chroma(), frame.ChromaStride(), buffer_.Chroma(), kNv12ChromaHeight);
  for (const auto& overlay : *list) {
    if (const OverlayPlanes* planes = overlay->FrameAt(time)) planes->BlendOnto(buffer_.Bytes());
  }
  return buffer_.View(frame.UtcTicks());
}

}  // namespace pelmorant
