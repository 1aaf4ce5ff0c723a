/*
 * Measures the text, sizes a canvas around it and copies the drawn pill out as a tightly packed
 * picture. The result's size follows from the text and the scale, so callers must read it from the
 * picture.
 */
#include "engine/bubble/BubbleBadgeRenderer.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"

namespace pelmorant::BubbleBadgeRenderer {

BubbleBadgePicture Render(const std::string& text, double scale) {
  auto fonts = std::make_shared<CanvasFonts>();
  const TextFormat format(kUiFontFamily, static_cast<float>(13 * scale));
  const CanvasTextLayout layout(*fonts, text, format, CanvasTextStyle{});
  const CanvasTextMetrics metrics = layout.Metrics();
  const double across = 10 * scale, down = 4 * scale;
  // Rounded up, so that a fraction of a pixel never cuts the text or its padding: 83.2 becomes 84.
  const int width = static_cast<int>(std::ceil(2 * across + metrics.WidthWithTrailingSpace));
  const int height = static_cast<int>(std::ceil(2 * down + metrics.Height));
  Canvas2D canvas(width, height, fonts);
  canvas.Clear({0, 0, 0, 0});
  // A radius of half the height makes both ends full half circles.
  canvas.Fill(CanvasRoundedRectangle{0, 0, double(width), double(height), height / 2.0}, {0.12f, 0.12f, 0.12f, 0.85f});
  // Subtracting the layout's own offset puts the measured text box, not its origin, at the
  // padding.
  canvas.DrawTextLayout(layout, across - metrics.Left, down - metrics.Top, {1, 1, 1, 1});
  BubbleBadgePicture picture{std::vector<std::uint8_t>(std::size_t(width) * height * 4), width, height};
  const std::span<const std::uint8_t> pixels = canvas.Pixels();
  // Copied row by row because the canvas's stride may differ from width x 4.
  for (int row = 0; row < height; ++row)
    std::memcpy(picture.Pixels.data() + std::size_t(row) * width * 4, pixels.data() + std::size_t(row) * canvas.Stride(),
                std::size_t(width) * 4);
  return picture;
}

}  // namespace pelmorant::BubbleBadgeRenderer
