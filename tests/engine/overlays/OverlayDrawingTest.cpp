/*
 * Checks how OverlayDrawing turns a base NV12 frame and the published list of overlays into the
 * view to pass on. With nothing to draw, the view must point at the caller's own buffer; with an
 * overlay, it must point at other memory and leave the base untouched.
 */
#include "engine/overlays/OverlayDrawing.h"

#include <gtest/gtest.h>

#include "model/frames/Nv12Frame.h"
#include "model/overlays/OverlayAnimation.h"

namespace pelmorant {
namespace {

// A 2x2 opaque white square at (4, 2), as planes.
std::shared_ptr<IOverlayFrames> WhiteSquare() {
  const std::vector<std::uint8_t> white(2 * 2 * 4, 255);
  std::vector<std::optional<OverlayPlanes>> frames;
  // The stride is 8 bytes: 2 pixels of 4 bytes each.
  frames.push_back(OverlayPlanes::Create(white, 8, 2, 2, 4, 2, 1.0));
  return std::make_shared<OverlayAnimation>(std::move(frames), std::vector<std::int32_t>{0});
}

TEST(OverlayDrawingTest, WithNothingToDrawTheFrameItselfGoesOn) {
  OverlayDrawing drawing;
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  const Nv12View base = Nv12View::FromFrame(frame, 42);
  EXPECT_EQ(drawing.Draw(base, 0).Luma().data(), frame.data());
  // An empty published list must act just like no list: same buffer, no copy.
  drawing.Publish(std::make_shared<const OverlayDrawing::List>());
  EXPECT_EQ(drawing.Draw(base, 0).Luma().data(), frame.data());
}

TEST(OverlayDrawingTest, OverlaysAreBlendedOntoACopyStampedWithTheFramesTime) {
  OverlayDrawing drawing;
  drawing.Publish(std::make_shared<const OverlayDrawing::List>(OverlayDrawing::List{WhiteSquare()}));
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  const Nv12View drawn = drawing.Draw(Nv12View::FromFrame(frame, 42), 0);
  EXPECT_NE(drawn.Luma().data(), frame.data());
  EXPECT_EQ(drawn.UtcTicks(), 42);
  // Full white is 235 in video-range luma and black is 16. Column 4 is the square's left edge, so
  // column 3 must keep the base value.
  EXPECT_EQ(drawn.LumaRow(2)[4], 235);
  EXPECT_EQ(drawn.LumaRow(2)[3], 16);
  EXPECT_EQ(frame[2 * kNv12Width + 4], 16) << "the base frame is left as it is";
}

}  // namespace
}  // namespace pelmorant
