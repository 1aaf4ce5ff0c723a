/*
 * Checks that VisibleOverlays draws the published overlays straight into the caller's NV12 buffer.
 * The buffer must stay the same byte for byte when no list or an empty one is published, and
 * change where the overlay lies.
 */
#include "engine/overlays/VisibleOverlays.h"

#include <gtest/gtest.h>

#include "model/frames/Nv12Frame.h"
#include "model/overlays/OverlayAnimation.h"

namespace pelmorant {
namespace {

// A 2x2 opaque white square at (4, 2), as planes.
std::shared_ptr<IOverlayFrames> WhiteSquare() {
  const std::vector<std::uint8_t> white(2 * 2 * 4, 255);
  std::vector<std::optional<OverlayPlanes>> frames;
  frames.push_back(OverlayPlanes::Create(white, 8, 2, 2, 4, 2, 1.0));
  return std::make_shared<OverlayAnimation>(std::move(frames), std::vector<std::int32_t>{0});
}

TEST(VisibleOverlaysTest, WithNothingToDrawTheFrameStaysAsItIs) {
  VisibleOverlays drawing;
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  // A full copy lets the comparison cover the chroma plane as well as luma.
  const std::vector<std::uint8_t> before = frame;
  drawing.DrawOnto(frame, 0);
  EXPECT_TRUE(frame == before);
  drawing.Publish(std::make_shared<const VisibleOverlays::List>());
  drawing.DrawOnto(frame, 0);
  EXPECT_TRUE(frame == before);
}

TEST(VisibleOverlaysTest, OverlaysAreBlendedOntoTheFrameInPlace) {
  VisibleOverlays drawing;
  drawing.Publish(std::make_shared<const VisibleOverlays::List>(VisibleOverlays::List{WhiteSquare()}));
  std::vector<std::uint8_t> frame(kNv12FrameBytes, 16);
  drawing.DrawOnto(frame, 0);
  // White becomes 235 in video-range luma. The neighbours to the left and above keep 16, which
  // pins the square's top left corner to (4, 2).
  EXPECT_EQ(frame[2 * kNv12Width + 4], 235);
  EXPECT_EQ(frame[2 * kNv12Width + 3], 16);
  EXPECT_EQ(frame[1 * kNv12Width + 4], 16);
}

}  // namespace
}  // namespace pelmorant
