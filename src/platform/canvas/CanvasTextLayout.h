#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/canvas/CanvasFonts.h"
#include "platform/canvas/TextFormat.h"

namespace pelmorant {

enum class CanvasTextAlign { Leading, Centre, Trailing };

// How a CanvasTextLayout sets its text, beyond the format's family and size.
struct CanvasTextStyle {
  // 100 to 1000: 400 normal, 600 semi-bold, 700 bold.
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  CanvasTextAlign Align = CanvasTextAlign::Leading;
  // Lines wrap at word ends (inside a word wider than this) and align within this width; without
  // it every paragraph is one line aligned to the widest.
  std::optional<double> WrapWidth;
};

// Where a laid-out text lies, in pixels from the layout's origin: the left and top of its lines,
// the width of its widest line without and with trailing white space, and the height of all lines.
struct CanvasTextMetrics {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double WidthWithTrailingSpace = 0;
  double Height = 0;
};

// A text (UTF-8; "\n", "\r" and "\r\n" break lines) laid out once with its fonts, to be measured
// and drawn any number of times with Canvas2D::DrawTextLayout. Used by one thread at a time.
// The text cursor's place in a laid-out text: its top from the layout's origin and its height.
struct CanvasCaret {
  double X = 0;
  double Y = 0;
  double Height = 0;
};

class CanvasTextLayout {
 public:
  // Fails with std::invalid_argument ("width") for a wrap width that is not positive and finite.
  CanvasTextLayout(CanvasFonts& fonts, std::string_view text, const TextFormat& format, const CanvasTextStyle& style);
  ~CanvasTextLayout();
  CanvasTextLayout(const CanvasTextLayout&) = delete;
  CanvasTextLayout& operator=(const CanvasTextLayout&) = delete;

  CanvasTextMetrics Metrics() const;
  // The cursor after the whole text (at its start for an empty one); Height 0 when the layout
  // gives the line no height.
  CanvasCaret CaretAtEnd() const;

 private:
  friend class Canvas2D;
  struct Layout;

  std::unique_ptr<Layout> layout_;
};

}  // namespace pelmorant
