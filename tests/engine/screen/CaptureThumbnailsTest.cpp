/*
 * Checks how captured pictures are shrunk to fit a 240 x 135 box and which windows yield a
 * thumbnail. The size test needs no display; the others start a private X server, draw plain
 * coloured windows through a test desktop and then call Take with a hand-built candidate. A window
 * or display is identified by that candidate, and an empty optional means there is nothing to
 * show.
 */
#include "engine/screen/CaptureThumbnails.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/BgraPixels.h"
#include "support/PrivateXServer.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

std::uint32_t ColourAt(const CaptureThumbnail& thumbnail, int x, int y) {
  return testing::BgraColourAt(thumbnail.Bgra, thumbnail.Width, x, y);
}

CaptureCandidate WindowCandidate(xcb_window_t window) {
  ScreenTarget target;
  target.Name = "Window";
  target.Program = "/bin/true";
  return CaptureCandidate{.Handle = window, .Target = target};
}

// The size in the target is what the caller states, so it has to match the screen of the server
// the test started.
CaptureCandidate DisplayCandidate(std::int32_t width, std::int32_t height) {
  ScreenTarget target;
  target.Name = "screen";
  target.Monitor = "screen";
  target.Width = width;
  target.Height = height;
  return CaptureCandidate{.Handle = 1, .Target = target};
}

TEST(CaptureThumbnailsTest, ShrinksIntoTheBoxNeverLarger) {
  struct Case {
    std::int32_t Width, Height, ThumbnailWidth, ThumbnailHeight;
  };
  // The smaller of 240/width and 135/height is the scale, capped at 1. For 1080 x 1920 that is
  // 135/1920, and 1080 x 135/1920 = 75.9 gives 76. The last two cases show that a side never drops
  // below 1: 1 x 135/1000 would otherwise round to 0.
  const std::vector<Case> cases = {
      {1920, 1080, 240, 135}, {1080, 1920, 76, 135}, {100, 50, 100, 50}, {480, 1, 240, 1}, {1, 1000, 1, 135},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptureThumbnails::ShrunkSize(c.Width, c.Height), std::make_pair(c.ThumbnailWidth, c.ThumbnailHeight))
        << c.Width << "x" << c.Height;
    auto thumbnail = CaptureThumbnails::Shrink(std::vector<std::uint8_t>(std::size_t(c.Width) * c.Height * 4, 9),
                                               c.Width, c.Height);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Bgra.size(), std::size_t(c.ThumbnailWidth) * c.ThumbnailHeight * 4);
  }
  EXPECT_EQ(CaptureThumbnails::Shrink(std::vector<std::uint8_t>(16), 0, 4), std::nullopt);
  // A 2 x 2 picture needs 16 bytes; one byte short gives no thumbnail.
  EXPECT_EQ(CaptureThumbnails::Shrink(std::vector<std::uint8_t>(15), 2, 2), std::nullopt);
}

TEST(CaptureThumbnailsTest, ADisplayShowsItsWindowsInPlace) {
  testing::PrivateXServer server(1920, 1080);
  // Declared after the server, so it is destroyed before the server is.
  testing::TestDesktop desktop;
  desktop.Map(desktop.Make(960, 1080, false, kRed, 0, 0));
  desktop.Map(desktop.Make(960, 1080, false, kBlue, 960, 0));
  desktop.Sync();
  auto thumbnail = CaptureThumbnails::Take(DisplayCandidate(1920, 1080));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->Width, 240);
  EXPECT_EQ(thumbnail->Height, 135);
  // The picture is shrunk eight times, so (60, 67) comes from about (480, 536) in the red window
  // and (180, 67) from about (1440, 536) in the blue one, both well away from the seam at x = 960.
  EXPECT_EQ(ColourAt(*thumbnail, 60, 67), kRed);
  EXPECT_EQ(ColourAt(*thumbnail, 180, 67), kBlue);
  for (std::size_t i = 3; i < thumbnail->Bgra.size(); i += 4) ASSERT_EQ(thumbnail->Bgra[i], 255);
}

TEST(CaptureThumbnailsTest, ASmallCoveredWindowIsShownUnchangedAndHiddenOrGoneOnesNotAtAll) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  xcb_window_t shown = desktop.Make(100, 50, false, kGreen);
  desktop.Map(shown);
  // Covers it wholly: the thumbnail still shows the window's own pixels.
  desktop.Map(desktop.Make(100, 50, false, kRed));
  xcb_window_t iconic = desktop.Make(100, 50, false, kGreen);
  // WM_STATE 3 is IconicState in the ICCCM. This window is also never mapped.
  desktop.SetCardinals(iconic, "WM_STATE", "WM_STATE", {3, 0});
  xcb_window_t hidden = desktop.Make(100, 50, false, kGreen);
  // This one is mapped, so the hidden state alone has to rule it out.
  desktop.SetCardinals(hidden, "_NET_WM_STATE", "ATOM", {desktop.Atom("_NET_WM_STATE_HIDDEN")});
  desktop.Map(hidden);
  xcb_window_t gone = desktop.Make(100, 50, false, kGreen);
  desktop.Map(gone);
  desktop.Destroy(gone);
  desktop.Sync();
  auto thumbnail = CaptureThumbnails::Take(WindowCandidate(shown));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->Width, 100);
  EXPECT_EQ(thumbnail->Height, 50);
  // The window fits the box and is not scaled, so each pixel can be compared exactly, with no
  // blending at the edges.
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(ColourAt(*thumbnail, x, y), kGreen) << x << "," << y;
  }
  EXPECT_EQ(CaptureThumbnails::Take(WindowCandidate(iconic)), std::nullopt);
  EXPECT_EQ(CaptureThumbnails::Take(WindowCandidate(hidden)), std::nullopt);
  EXPECT_EQ(CaptureThumbnails::Take(WindowCandidate(gone)), std::nullopt);
}

TEST(CaptureThumbnailsTest, WithoutCompositeAWindowIsShownAsTheScreenShowsIt) {
  // Without the Composite extension a window's own pixels cannot be had apart from the screen.
  // Nothing covers this window, so the screen shows the same green.
  testing::PrivateXServer server(640, 480, {"-extension", "Composite"});
  testing::TestDesktop desktop;
  xcb_window_t window = desktop.Make(100, 50, false, kGreen);
  desktop.Map(window);
  desktop.Sync();
  auto thumbnail = CaptureThumbnails::Take(WindowCandidate(window));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(ColourAt(*thumbnail, 50, 25), kGreen);
}

}  // namespace
}  // namespace pelmorant
