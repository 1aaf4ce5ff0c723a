/*
 * Runs OverlayRenderer on text, still pictures and animations, and checks bitmap sizes, delays,
 * single pixels and error sentences. Tests write small source files with known colours into a
 * temporary folder, render them as overlay "7", and read pixels back through PixelAt. Source
 * pictures hold straight alpha while rendered bitmaps are premultiplied, so expected values have
 * to be converted. Text tests depend on DejaVu Sans and its metrics.
 */
#include "engine/overlays/OverlayRenderer.h"

#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/GifWriter.h"
#include "support/IsolatedFontSettings.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "support/WebpWriter.h"

namespace pelmorant {
namespace {

using testing::GifTestFrame;
using testing::kGifTestColours;

// GoogleTest builds a new fixture object for each test, so files and font settings are set up
// afresh every time.
class OverlayRendererTest : public ::testing::Test {
 protected:
  Overlay Picture(const std::filesystem::path& path, std::int32_t width, std::int32_t height) const {
    return Overlay::CreateImage("7", path.string(), 0, 0, width, height, 1.0);
  }

  // A GIF of `count` frames of 2x2 pixels, each shown for `centiseconds`.
  void WriteFrames(const std::filesystem::path& path, int count, int centiseconds = 5, int width = 2,
                   int height = 2) const {
    // Each frame covers 2x2 pixels even when width and height ask for a larger screen, so a
    // 5000x300 GIF can be made from tiny frames.
    std::vector<GifTestFrame> frames;
    for (int i = 0; i < count; ++i) {
      frames.push_back(GifTestFrame{0, 0, 2, 2, std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(1 + i % 3)),
                                    centiseconds});
    }
    testing::WriteGif(path, width, height, kGifTestColours, frames);
  }

  // Folds success into the word "rendered", so a case that unexpectedly succeeds shows up as a
  // readable text mismatch.
  std::string Error(const Overlay& overlay) const {
    const auto rendered = OverlayRenderer::Render(overlay);
    return rendered.Ok() ? "rendered" : *rendered.Error();
  }

  testing::IsolatedFontSettings fonts_;
  testing::TempFolder folder_;
};

// Premultiplied BGRA of one pixel.
std::array<std::uint8_t, 4> PixelAt(const OverlayBitmap& bitmap, int x, int y) {
  // Rows are found by the stride rather than by Width * 4, and the bytes come in B, G, R, A order.
  const auto* p = bitmap.Pixels->data() + static_cast<std::size_t>(y) * bitmap.Stride + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(OverlayRendererTest, EachFailureIsTheOverlaysOwnSentence) {
  // One frame past the limit of 1000.
  WriteFrames(folder_ / "many.gif", 1001);
  WriteFrames(folder_ / "ten.gif", 10);
  WriteFrames(folder_ / "wide.gif", 2, 5, 5000, 300);
  // After the 8-byte PNG signature, " but" is read as a chunk length and " not" as its type.
  // libpng prints the non-letter space as hex 20 in brackets, hence "[20]not" in the expected
  // message.
  testing::WriteText(folder_ / "damaged.png", "\x89PNG\r\n\x1a\n but nothing more");
  Overlay badColour = Overlay::CreateText("7", "Hi", 0, 0, 100, 60, 20, 1.0);
  badColour.Color = "red";
  const std::string damaged = (folder_ / "damaged.png").string();
  struct Case {
    Overlay overlay;
    std::string error;
  };
  // The size errors count 10 bytes per pixel and frame. 4000 x 4000 x 10 x 10 is 1.6 billion
  // bytes, or 1525 MB rounded down. The limit of 128 MB is 134217728 bytes, which over 100 leaves
  // 1342177 pixels, and the square root rounds down to 1158. The limit of 4096 applies to the
  // file's own size, so wide.gif is refused even for a 50x50 overlay.
  const Case cases[] = {
      {Picture(folder_ / "gone.png", 10, 10), "Overlay 7: image not found: " + (folder_ / "gone.png").string()},
      {badColour, "Overlay 7: bad colour red"},
      {Picture(folder_ / "ten.gif", 4000, 4000),
       "Overlay 7: This animation is too big: 4000x4000 with 10 frames needs 1525 MB (the limit is 128 MB); the "
       "largest that fits is 1158x1158."},
      {Picture(folder_ / "many.gif", 2, 2),
       "Overlay 7: This animation has too many frames: 1001 frames (the limit is 1000)."},
      {Picture(folder_ / "wide.gif", 50, 50),
       "Overlay 7: this animation is 5000x300; animations can be at most 4096 pixels each way."},
      {Picture(folder_ / "damaged.png", 10, 10),
       "Overlay 7: rendering failed: 0x0000004A Could not read the PNG picture " + damaged +
           ": [20]not: invalid chunk type."},
  };
  for (const Case& c : cases) EXPECT_EQ(Error(c.overlay), c.error);
}

TEST_F(OverlayRendererTest, TextIsDrawnInItsColourOnATransparentBitmap) {
  Overlay text = Overlay::CreateText("7", "H", 0, 0, 60, 60, 48, 1.0);
  // The colour is written alpha first: alpha 0x80 is 128, red is 255, and green and blue are 0.
  text.Color = "#80FF0000";
  const auto rendered = OverlayRenderer::Render(text);
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  const OverlayImage& image = rendered.Value();
  ASSERT_EQ(image.Frames->size(), 1u);
  EXPECT_EQ(*image.DelaysMs, std::vector<std::int32_t>{0});
  const OverlayBitmap& bitmap = image.Frames->front();
  EXPECT_EQ((std::array{bitmap.Width, bitmap.Height}), (std::array{60, 60}));
  // Premultiplied full red equals the alpha, which is why p[2] is compared with p[3]. Where a
  // stroke covers a whole pixel the alpha reaches the colour's own 128, so the maximum shows that
  // the opacity is applied exactly once.
  std::uint8_t strongest = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const auto p = PixelAt(bitmap, x, y);
      // Red only, never more than half covered, premultiplied.
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], p[3]);
      strongest = std::max(strongest, p[3]);
    }
  }
  EXPECT_EQ(strongest, 128);
  // The letter does not reach the far corner, which must stay fully transparent.
  EXPECT_EQ(PixelAt(bitmap, 59, 59), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(OverlayRendererTest, TextWrapsAtTheOverlaysWidth) {
  const auto oneLine = OverlayRenderer::Measure("wide words", "DejaVu Sans", 20);
  ASSERT_TRUE(oneLine.Ok());
  // Half the measured width plus 10 is too narrow for both words, while a height of 100 leaves
  // room for a second line.
  Overlay text = Overlay::CreateText("7", "wide words", 0, 0, oneLine.Value().Width / 2 + 10, 100, 20, 1.0);
  const auto rendered = OverlayRenderer::Render(text);
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  // The second word goes onto a second line: ink below the first line's height.
  const OverlayBitmap& bitmap = rendered.Value().Frames->front();
  bool inkBelow = false;
  // Starting at the measured height of one line skips the first line's ink, so a non-zero alpha
  // found here belongs to wrapped text.
  for (int y = oneLine.Value().Height; y < 100; ++y) {
    for (int x = 0; x < bitmap.Width; ++x) inkBelow = inkBelow || PixelAt(bitmap, x, y)[3] != 0;
  }
  EXPECT_TRUE(inkBelow);
}

TEST_F(OverlayRendererTest, MeasureGivesAStableSizeOnOneLine) {
  const auto hi = OverlayRenderer::Measure("Hi", "DejaVu Sans", 48);
  ASSERT_TRUE(hi.Ok()) << *hi.Error();
  // DejaVu Sans at 48 px, laid out without hinting: the logical extent rounded up, plus 4 each way.
  EXPECT_EQ(hi.Value(), (TextExtent{54, 60}));
  // Measuring the same text again must give the same size.
  EXPECT_EQ(OverlayRenderer::Measure("Hi", "DejaVu Sans", 48).Value(), hi.Value());
  // The design's default family is drawn in the UI font.
  EXPECT_EQ(OverlayRenderer::Measure("Hi", "Segoe UI", 48).Value(), hi.Value());
  // Never wrapped, and trailing white space counts.
  const auto longer = OverlayRenderer::Measure(std::string(200, 'H') + " ", "DejaVu Sans", 48);
  // 200 letters would show any wrapping as extra height.
  EXPECT_EQ(longer.Value().Height, hi.Value().Height);
  EXPECT_GT(longer.Value().Width, OverlayRenderer::Measure(std::string(200, 'H'), "DejaVu Sans", 48).Value().Width);
}

TEST_F(OverlayRendererTest, APngIsStretchedToTheOverlay) {
  std::vector<std::uint8_t> pixels;
  // Source pixels are straight B, G, R, A.
  for (int i = 0; i < 100 * 50; ++i) pixels.insert(pixels.end(), {255, 0, 0, 128});  // half-transparent blue
  testing::WritePng(folder_ / "logo.png", 100, 50, pixels);
  const auto rendered = OverlayRenderer::Render(Picture(folder_ / "logo.png", 200, 200));
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  ASSERT_EQ(rendered.Value().Frames->size(), 1u);
  EXPECT_EQ(*rendered.Value().DelaysMs, std::vector<std::int32_t>{0});
  const OverlayBitmap& bitmap = rendered.Value().Frames->front();
  // The 100x50 picture fills 200x200 without keeping its proportions; the stride is 200 x 4 = 800
  // bytes.
  EXPECT_EQ((std::array{bitmap.Width, bitmap.Height, bitmap.Stride}), (std::array{200, 200, 800}));
  for (const auto& [x, y] : {std::pair{0, 0}, {199, 199}, {100, 37}}) {
    // Premultiplying gives blue 255 x 128 / 255 = 128. The picture is one flat colour, so scaling
    // must not change it, even at the corners.
    EXPECT_EQ(PixelAt(bitmap, x, y), (std::array<std::uint8_t, 4>{128, 0, 0, 128})) << x << "," << y;
  }
}

TEST_F(OverlayRendererTest, GifDelaysComeInMillisecondsAsTheFileGivesThem) {
  WriteFrames(folder_ / "twenty.gif", 20, 5);
  const auto twenty = OverlayRenderer::Render(Picture(folder_ / "twenty.gif", 8, 8));
  ASSERT_TRUE(twenty.Ok()) << *twenty.Error();
  EXPECT_EQ(twenty.Value().Frames->size(), 20u);
  // GIF delays are stored in hundredths of a second, so 5 becomes 50 ms.
  EXPECT_EQ(*twenty.Value().DelaysMs, std::vector<std::int32_t>(20, 50));

  testing::WriteGif(folder_ / "short.gif", 2, 2, kGifTestColours,
                    {GifTestFrame{0, 0, 2, 2, std::vector<std::uint8_t>(4, 1), 0},
                     GifTestFrame{0, 0, 2, 2, std::vector<std::uint8_t>(4, 2), 1}});
  const auto fast = OverlayRenderer::Render(Picture(folder_ / "short.gif", 4, 4));
  ASSERT_TRUE(fast.Ok()) << *fast.Error();
  // A delay of 0 is reported as 0 and one hundredth as 10 ms; neither is raised to a minimum here.
  EXPECT_EQ(*fast.Value().DelaysMs, (std::vector<std::int32_t>{0, 10}));
  // Red, then blue, each scaled over the whole overlay.
  EXPECT_EQ(PixelAt((*fast.Value().Frames)[0], 3, 3), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(PixelAt((*fast.Value().Frames)[1], 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(OverlayRendererTest, APartialGifFrameIsComposedOnTheScreenBeforeScaling) {
  // Frame 2 covers only the right half; the red left half of frame 1 stays.
  testing::WriteGif(folder_ / "parts.gif", 4, 2, kGifTestColours,
                    {GifTestFrame{0, 0, 4, 2, std::vector<std::uint8_t>(8, 1), 10},
                     GifTestFrame{2, 0, 2, 2, std::vector<std::uint8_t>(4, 3), 10}});
  const auto rendered = OverlayRenderer::Render(Picture(folder_ / "parts.gif", 4, 2));
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  const OverlayBitmap& second = (*rendered.Value().Frames)[1];
  // The left half must be opaque red: if the partial frame were scaled on its own, this pixel
  // would be green or clear.
  EXPECT_EQ(PixelAt(second, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(PixelAt(second, 3, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(OverlayRendererTest, AnimatedWebpKeepsItsFrameDurations) {
  const std::vector<std::uint8_t> red(4 * 4 * 4, 0), green(4 * 4 * 4, 0);
  std::vector<std::uint8_t> a = red, b = green;
  // In B, G, R, A order, offset 2 makes a red and offset 1 makes b green; offset 3 makes both
  // opaque.
  for (int i = 0; i < 16; ++i) {
    a[i * 4 + 2] = 255;
    a[i * 4 + 3] = 255;
    b[i * 4 + 1] = 255;
    b[i * 4 + 3] = 255;
  }
  testing::WriteAnimatedWebp(folder_ / "a.webp", 4, 4, {a, b}, {70, 130});
  const auto rendered = OverlayRenderer::Render(Picture(folder_ / "a.webp", 8, 8));
  ASSERT_TRUE(rendered.Ok()) << *rendered.Error();
  // WebP durations are whole milliseconds, so they pass through without conversion.
  EXPECT_EQ(*rendered.Value().DelaysMs, (std::vector<std::int32_t>{70, 130}));
  EXPECT_EQ(PixelAt((*rendered.Value().Frames)[1], 5, 5), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

}  // namespace
}  // namespace pelmorant
