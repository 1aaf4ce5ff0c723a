#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/ink/InkRect.h"
#include "model/ink/ScreenInk.h"
#include "platform/canvas/Canvas2D.h"

namespace pelmorant {

// What a frame draws besides the model: the moment, the monitor's scale and the click-through
// areas cut out of it.
struct ScreenInkScene {
  std::int64_t Now = 0;
  double Scale = 1;
  std::vector<InkRect> Holes;
  // While choosing a part of the screen without a compositor: the monitor as it showed before,
  // drawn under the dim in place of the model (the dim could not be blended over the screen).
  Canvas2D* Backdrop = nullptr;
};

// Draws a Screen Ink model into a monitor-sized premultiplied BGRA picture: the nearly invisible
// background that shows where the window catches the mouse, the whiteboard, the user's strokes
// and texts (inside the whiteboard while it shows), the guests' marks, click waves, notes and
// guest pointers, the dimmed view while a part of the screen is chosen, then the click-through
// holes. A frame may be limited to a damaged area, which
// then gets the same pixels as a whole frame. The strokes at the start of the list that ended
// and do not fade are kept drawn in a layer of their own, so a frame draws only the rest.
// Used by one thread (its fonts are that thread's).
class ScreenInkRenderer {
 public:
  ScreenInkRenderer();

  // Draws the frame into `pixels` (width x height, rows without gaps), only inside `damage`
  // when given. Measures every text it lays out into the model's texts.
  void Render(ScreenInk& ink, const ScreenInkScene& scene, std::span<std::uint8_t> pixels, int width, int height,
              std::optional<CanvasArea> damage = std::nullopt);

  // The rows of pixels a stroke's last segment (or its only point) reaches, with pixels to spare.
  static CanvasArea LastSegmentArea(const InkStroke& stroke, int width, int height);

  // Where the caret of the text being written was last drawn: "(x, y) h px tall", else "none".
  const std::string& CaretText() const { return caretText_; }

 private:
  Canvas2D& CanvasFor(std::span<std::uint8_t> pixels, int width, int height, const std::optional<CanvasArea>& damage);
  const TextFormat& Format(float size);
  void DrawModel(Canvas2D& canvas, ScreenInk& ink, const ScreenInkScene& scene, int width, int height);
  // `area` is the part of the picture the canvas covers.
  void DrawChoosing(Canvas2D& canvas, const ScreenInk& ink, const ScreenInkScene& scene, const CanvasArea& area,
                    int width, int height);
  void DrawStrokes(Canvas2D& canvas, const ScreenInk& ink, std::int64_t now, int width, int height);
  void DrawText(Canvas2D& canvas, InkText& text, bool writing, double scale, int width);
  void DrawGuests(Canvas2D& canvas, const ScreenInk& ink, const ScreenInkScene& scene, int width, int height);
  void DrawNote(Canvas2D& canvas, const InkNote& note, float alpha, double scale, int width);
  void DrawGuestPointer(Canvas2D& canvas, const GuestPointer& pointer, InkRect area, double scale, int width);

  std::shared_ptr<CanvasFonts> fonts_;
  std::map<float, std::unique_ptr<TextFormat>> formats_;
  // The canvas over the whole picture last drawn into, and over the last damaged part.
  std::unique_ptr<Canvas2D> canvas_;
  std::uint8_t* canvasPixels_ = nullptr;
  std::unique_ptr<Canvas2D> damaged_;
  // The layer of leading ended, steady strokes, and which strokes it holds.
  std::unique_ptr<Canvas2D> layer_;
  std::vector<std::shared_ptr<InkStroke>> layered_;
  std::string caretText_ = "none";
};

}  // namespace pelmorant
