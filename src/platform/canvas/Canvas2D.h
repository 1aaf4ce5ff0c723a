#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/canvas/CanvasFonts.h"
#include "platform/canvas/CanvasShape.h"
#include "platform/canvas/CanvasTextLayout.h"
#include "platform/canvas/RgbaColor.h"
#include "platform/canvas/TextFormat.h"

namespace pelmorant {

// A box on a canvas in pixels: its top-left corner and size.
struct CanvasBox {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
};

// The size of a laid-out text in pixels.
struct CanvasSize {
  double Width = 0;
  double Height = 0;
};

// Whole pixels of a canvas: the top-left pixel and the count across and down.
struct CanvasArea {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// One line of a text as DrawTextCentred lays it out: the bytes of the text it shows, where its
// baseline starts (in pixels, exactly) and the pixels its glyphs may change, rounded out to whole
// pixels with one more all round (no width for a line without ink).
struct CanvasTextLine {
  int Start = 0;
  int Length = 0;
  double X = 0;
  double Baseline = 0;
  CanvasArea Ink;
  int Glyphs = 0;  // how many glyphs it draws
};

// One glyph of a line as DrawTextCentred draws it: which glyph of which font, where its origin
// lies (in pixels, exactly) and the pixels it may change, rounded out as a line's are. Two equal
// glyphs change the same pixels the same way.
struct CanvasGlyph {
  std::uint32_t Glyph = 0;
  const void* Font = nullptr;  // the font's identity, the same while the canvas's fonts keep the font
  int Run = 0;                 // the line's runs are drawn one after another, each its glyphs at once
  double X = 0;
  double Y = 0;
  CanvasArea Ink;

  bool operator==(const CanvasGlyph& other) const {
    return Glyph == other.Glyph && Font == other.Font && Run == other.Run && X == other.X && Y == other.Y;
  }
};

// A picture in premultiplied BGRA (4 bytes a pixel: blue, green, red, alpha) that text, shapes
// and other canvases are drawn into with anti-aliasing, one unit a pixel. Text is shaped the same on every machine:
// grey-scale anti-aliasing, no hinting, glyphs at their exact (fractional) positions.
// Used by one thread at a time.
class Canvas2D {
 public:
  // A transparent canvas drawing text with fonts of its own. Fails with std::invalid_argument
  // unless both sides are positive; PlatformError when the picture cannot be made.
  Canvas2D(int width, int height);
  // The same, drawing text with the given fonts, which it keeps alive.
  Canvas2D(int width, int height, std::shared_ptr<CanvasFonts> fonts);
  // A canvas drawing into someone else's picture of width x height pixels, `stride` bytes from
  // one row's start to the next (at least width x 4), which must outlive it; the pixels are left
  // as they are. A part of a larger picture serves too.
  Canvas2D(std::span<std::uint8_t> pixels, int width, int height, int stride, std::shared_ptr<CanvasFonts> fonts);
  ~Canvas2D();
  Canvas2D(const Canvas2D&) = delete;
  Canvas2D& operator=(const Canvas2D&) = delete;

  int Width() const;
  int Height() const;
  // Bytes from the start of one row to the next.
  int Stride() const;

  // Sets every pixel to the colour (see PremultipliedBgra).
  void Clear(const RgbaColor& color);
  // The same for the pixels of `area` that lie on the canvas.
  void Clear(const RgbaColor& color, const CanvasArea& area);

  // Draws the text (UTF-8, "\n" breaks lines) over what is there: lines wrap at word ends
  // (inside a word when it is wider than the box), each line is centred horizontally in the
  // box and the block of lines vertically. Text outside the box is not cut off.
  void DrawTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box, const RgbaColor& color);
  // The same, changing only the pixels inside `clip`: they come out as the whole drawing gives them.
  void DrawTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box, const RgbaColor& color,
                       const CanvasArea& clip);

  // Draws the text (UTF-8, "\n" breaks lines) over what is there from the canvas's top-left
  // corner: lines wrap at word ends (inside a word wider than the canvas) at the canvas's width
  // and start at its left edge. Text below the canvas is cut off.
  void DrawText(std::string_view text, const TextFormat& format, const RgbaColor& color);

  // The size of the text laid out without wrapping: the width of its widest line including
  // trailing white space, and the height of all its lines.
  CanvasSize MeasureText(std::string_view text, const TextFormat& format);

  // The lines DrawTextCentred with these arguments draws: the first lines.size() of them go into
  // `lines`; returns how many there are.
  int TextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                       std::span<CanvasTextLine> lines);
  // The same, and the glyphs of those lines, line after line, into `glyphs` as far as it holds them.
  int TextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                       std::span<CanvasTextLine> lines, std::span<CanvasGlyph> glyphs);

  // The same lines and glyphs as TextCentredLines, and the same pixels as DrawTextCentred with a
  // clip, for a text that changes a paragraph at a time: each paragraph (the text between "\n"s)
  // is laid out on its own and kept while its text stays the same, placed where the layout of the
  // whole text puts it, and drawn only when its ink reaches into the clip.
  int ParagraphTextCentredLines(std::string_view text, const TextFormat& format, const CanvasBox& box,
                                std::span<CanvasTextLine> lines, std::span<CanvasGlyph> glyphs);
  void DrawParagraphTextCentred(std::string_view text, const TextFormat& format, const CanvasBox& box,
                                const RgbaColor& color, const CanvasArea& clip);

  // Fills the shape in the colour (see PremultipliedBgra) over what is there.
  void Fill(const CanvasShape& shape, const RgbaColor& color);
  // Draws the shape's outline in the colour over what is there.
  void Stroke(const CanvasShape& shape, const CanvasStroke& stroke, const RgbaColor& color);

  // Later drawing (not Clear) lands moved by whole pixels: a canvas over a part of a picture
  // that starts at (x, y) draws with the picture's coordinates after MoveOrigin(-x, -y), the
  // same pixels as a canvas over the whole picture.
  void MoveOrigin(int x, int y);
  // Later drawing (not Clear) changes only pixels inside the box as well as inside the clips
  // set before.
  void ClipTo(const CanvasBox& box);
  // Drawing reaches the whole canvas again.
  void ResetClip();

  // Draws a laid-out text (made with this canvas's fonts) over what is there, the layout's origin
  // at (x, y).
  void DrawTextLayout(const CanvasTextLayout& layout, double x, double y, const RgbaColor& color);

  // Draws the other canvas over this one with its top-left corner at (x, y), which need not be
  // whole: pixels between are interpolated linearly.
  void DrawCanvas(Canvas2D& source, double x, double y);
  // Draws the colour wherever the other canvas, drawn with its top-left corner at each offset as
  // DrawCanvas draws it, covers: the same as drawing a source of that one colour at every offset
  // in turn, only the source's alpha counting, at the cost of one drawing.
  void DrawCanvasCopies(Canvas2D& source, std::span<const CanvasPoint> offsets, const RgbaColor& color);

  // The fonts this canvas draws text with.
  const std::shared_ptr<CanvasFonts>& Fonts() const;

  // The picture: Height() rows of Stride() bytes (the last one only as long as its pixels),
  // valid until the next drawing call.
  std::span<const std::uint8_t> Pixels();

 private:
  struct Surface;

  std::unique_ptr<Surface> surface_;
};

}  // namespace pelmorant
