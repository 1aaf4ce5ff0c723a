/*
 * Draws one Markup card into a plain pixel buffer. The text is laid out first, because its
 * measured height decides where the buttons go and how tall the card is; only then is a canvas of
 * that size made. The result carries the buttons' boxes beside the pixels, so a click can be
 * matched to a button without another layout.
 */
#include "Pelmorant.App/windows/MarkupCardRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"

namespace pelmorant {
namespace {

constexpr RgbaColor kCardFill{0.13f, 0.13f, 0.13f, 0.96f};
constexpr RgbaColor kFirstButtonFill{0.04f, 0.42f, 1.0f, 1.0f};
constexpr RgbaColor kOtherButtonFill{0.3f, 0.3f, 0.3f, 1.0f};
constexpr RgbaColor kCardWhite{1, 1, 1, 1};

}  // namespace

// A button edge that covers part of a pixel still claims the whole pixel: at scale 1.25 the last
// button runs from 277.5 to 407.5 and its box from 277 to 408.
MarkupCardRenderer::Box MarkupCardRenderer::ToBox(double left, double top, double right, double bottom) {
  return {static_cast<std::int32_t>(std::trunc(left)), static_cast<std::int32_t>(std::trunc(top)),
          static_cast<std::int32_t>(std::ceil(right)), static_cast<std::int32_t>(std::ceil(bottom))};
}

MarkupCardRenderer::Picture MarkupCardRenderer::Render(std::string_view text, double scale,
                                                       std::span<const std::string> buttons) {
  const double width = std::ceil(kWidth * scale);
  const double padding = kPadding * scale;
  const double buttonWidth = kButtonWidth * scale;
  const double buttonHeight = kButtonHeight * scale;
  const double buttonGap = kButtonGap * scale;
  auto fonts = std::make_shared<CanvasFonts>();
  const TextFormat format(kUiFontFamily, static_cast<float>(kTextSize * scale));
  const CanvasTextLayout layout(*fonts, text, format, CanvasTextStyle{.WrapWidth = width - 2 * padding});
  const auto metrics = layout.Metrics();
  // Bounds the canvas height for very long text. The cap counts pixels and does not grow with the
  // scale.
  const double textHeight = std::min(metrics.Height, kMostTextHeight);
  const double buttonsTop = padding + textHeight + kTextGap * scale;
  const double height = std::ceil(buttonsTop + buttonHeight + padding);

  Picture picture;
  picture.Width = static_cast<std::int32_t>(width);
  picture.Height = static_cast<std::int32_t>(height);
  Canvas2D canvas(picture.Width, picture.Height, fonts);
  canvas.Fill(CanvasRoundedRectangle{0, 0, width, height, kCardRadius * scale}, kCardFill);
  // Subtracting the metrics' offsets puts the measured text box, not the layout's origin, at the
  // padding.
  canvas.DrawTextLayout(layout, padding - metrics.Left, padding - metrics.Top, kCardWhite);
  const auto count = static_cast<double>(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Counted from the right edge, so the last button ends at the padding: at scale 1 two buttons
    // end at 214 and 326.
    const double right = width - padding - (count - 1 - static_cast<double>(i)) * (buttonWidth + buttonGap);
    const double left = right - buttonWidth;
    canvas.Fill(CanvasRoundedRectangle{left, buttonsTop, right, buttonsTop + buttonHeight, kButtonRadius * scale},
                i == 0 ? kFirstButtonFill : kOtherButtonFill);
    const CanvasTextLayout label(*fonts, buttons[i], format, CanvasTextStyle{});
    const auto labelMetrics = label.Metrics();
    canvas.DrawTextLayout(label, left + (buttonWidth - labelMetrics.WidthWithTrailingSpace) / 2 - labelMetrics.Left,
                          buttonsTop + (buttonHeight - labelMetrics.Height) / 2 - labelMetrics.Top, kCardWhite);
    picture.Buttons.push_back(ToBox(left, buttonsTop, right, buttonsTop + buttonHeight));
  }
  const auto pixels = canvas.Pixels();
  const auto row = static_cast<std::size_t>(picture.Width) * 4;
  picture.Pixels.resize(row * static_cast<std::size_t>(picture.Height));
  for (std::int32_t y = 0; y < picture.Height; ++y) {
    // The canvas's stride may be longer than a row of the picture, so each row is copied on its
    // own to leave no gaps.
    std::copy_n(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.Stride()), row,
                picture.Pixels.data() + static_cast<std::size_t>(y) * row);
  }
  return picture;
}

}  // namespace pelmorant
