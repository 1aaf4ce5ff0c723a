/*
 * Works out the rectangles of a Screen Ink window: conversions to surface pixels, the whiteboard's
 * place, and the areas where clicks pass through. It also merges the modes of several windows into
 * one. Every function here works from its arguments alone, and an empty optional stands for no
 * area. Within is the shared step: MainWindowHole, ClickThrough and PresentHole build on it, and
 * ClickThroughAreas reaches it through ClickThrough.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "model/ink/ScreenInk.h"

namespace pelmorant {

// The corners may come in any order: (5, 8) and (2, 10) give X 2, Y 8, width 3, height 2.
InkRect ScreenInk::Span(InkPoint a, InkPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::abs(a.X - b.X), std::abs(a.Y - b.Y)};
}

// The point is a fraction of the area: (0.5, 0.5) in a 200 x 100 area at (100, 50) becomes (200,
// 100).
InkPoint ScreenInk::ToSurface(InkPoint point, InkRect area) {
  return {point.X * area.Width + area.X, point.Y * area.Height + area.Y};
}

// Only the rectangle is scaled; both origins must already be in the surface's units. With
// clientLeft 300, surfaceLeft 100 and scale 1.5, an X of 10 becomes 300 - 100 + 15 = 215.
// Subtracting in double keeps far-apart origins from overflowing 32 bits.
InkRect ScreenInk::ClientToSurface(InkRect rect, double scale, std::int32_t clientLeft, std::int32_t clientTop,
                                   std::int32_t surfaceLeft, std::int32_t surfaceTop) {
  return {static_cast<float>(static_cast<double>(clientLeft) - surfaceLeft + rect.X * scale),
          static_cast<float>(static_cast<double>(clientTop) - surfaceTop + rect.Y * scale),
          static_cast<float>(rect.Width * scale), static_cast<float>(rect.Height * scale)};
}

std::optional<InkRect> ScreenInk::Within(std::optional<InkRect> a, std::optional<InkRect> b) {
  if (!a || !b) return std::nullopt;
  const float left = std::max(a->X, b->X), top = std::max(a->Y, b->Y);
  const float right = std::min(a->X + a->Width, b->X + b->Width);
  const float bottom = std::min(a->Y + a->Height, b->Y + b->Height);
  // Rectangles that merely touch count as apart, so a result has a positive width and height. The
  // negated test also turns away a NaN that reaches it.
  if (!(right > left && bottom > top)) return std::nullopt;
  return InkRect{left, top, right - left, bottom - top};
}

// Unlike in Within, a missing side is neutral here, so a union can be built up starting from
// nothing.
std::optional<InkRect> ScreenInk::Around(std::optional<InkRect> a, std::optional<InkRect> b) {
  if (!a) return b;
  if (!b) return a;
  const float left = std::min(a->X, b->X), top = std::min(a->Y, b->Y);
  const float right = std::max(a->X + a->Width, b->X + b->Width);
  const float bottom = std::max(a->Y + a->Height, b->Y + b->Height);
  return InkRect{left, top, right - left, bottom - top};
}

InkRect ScreenInk::BoardRect(std::int32_t width, std::int32_t height, std::int32_t percent) {
  percent = std::clamp(percent, 40, 95);
  // The 64-bit product can't overflow for large widths. 1920 x 1080 at 50 percent gives a 960 x
  // 540 board at (480, 270).
  const float boardWidth = static_cast<float>(std::int64_t{width} * percent) / 100;
  const float boardHeight = static_cast<float>(std::int64_t{height} * percent) / 100;
  return {(static_cast<float>(width) - boardWidth) * 0.5f, (static_cast<float>(height) - boardHeight) * 0.5f,
          boardWidth, boardHeight};
}

std::optional<InkRect> ScreenInk::MainWindowHole(std::optional<InkRect> windowRect, std::optional<InkRect> panelRect,
                                                 bool visible, bool minimised, std::uint64_t foregroundRoot,
                                                 std::uint64_t mainWindow) {
  // The zero test matters: with no main window, a foreground root of 0 would otherwise match it.
  if (mainWindow == 0 || !visible || minimised || foregroundRoot != mainWindow) return std::nullopt;
  return Within(panelRect, windowRect);
}

std::optional<InkRect> ScreenInk::ClickThrough(std::int32_t width, std::int32_t height, bool catches,
                                               std::optional<InkRect> hole) {
  if (!catches || !hole) return std::nullopt;
  return Within(hole, InkRect{0, 0, static_cast<float>(width), static_cast<float>(height)});
}

// The part of the hole beside the board is seldom a rectangle, so the largest strip above, below,
// left or right of the board is taken. For a 100 x 100 hole at (0, 0) and a 100 x 60 board at (60,
// 20), the left strip of 60 x 100 wins over two of 100 x 20.
std::optional<InkRect> ScreenInk::PresentHole(std::optional<InkRect> hole, std::optional<InkRect> board,
                                              bool choosing) {
  if (choosing || !hole || !(hole->Width > 0 && hole->Height > 0)) return std::nullopt;
  if (!board || !Within(hole, board)) return hole;
  const float holeRight = hole->X + hole->Width, holeBottom = hole->Y + hole->Height;
  const float boardRight = board->X + board->Width, boardBottom = board->Y + board->Height;
  // A strip's size is zero or negative where the board reaches the hole's edge or beyond; the loop
  // skips those. If the board covers the whole hole, no strip is left and the result is empty.
  const std::array<InkRect, 4> pieces = {InkRect{hole->X, hole->Y, hole->Width, board->Y - hole->Y},            // above
                                         InkRect{hole->X, boardBottom, hole->Width, holeBottom - boardBottom},  // below
                                         InkRect{hole->X, hole->Y, board->X - hole->X, hole->Height},           // left
                                         InkRect{boardRight, hole->Y, holeRight - boardRight, hole->Height}};   // right
  std::optional<InkRect> largest;
  for (const InkRect& piece : pieces) {
    if (piece.Width > 0 && piece.Height > 0 &&
        (!largest || piece.Width * piece.Height > largest->Width * largest->Height)) {
      largest = piece;
    }
  }
  return largest;
}

std::vector<InkRect> ScreenInk::ClickThroughAreas(std::int32_t width, std::int32_t height, bool catches,
                                                  std::optional<InkRect> hole, std::optional<InkRect> workArea,
                                                  InkEdges edges) {
  if (!catches || width <= 0 || height <= 0) return {};
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // Without a work area the whole surface lets clicks through.
  if (!workArea) return {InkRect{0, 0, w, h}};
  std::vector<InkRect> areas;
  if (const auto clipped = ClickThrough(width, height, catches, hole)) areas.push_back(*clipped);
  const float left = std::clamp(workArea->X, 0.0f, w), top = std::clamp(workArea->Y, 0.0f, h);
  // Using left and top as lower bounds keeps std::clamp valid and the sizes from going negative. A
  // work area wholly right of the surface gives left = right = w, so the left strip covers
  // everything.
  const float right = std::clamp(workArea->X + workArea->Width, left, w);
  const float bottom = std::clamp(workArea->Y + workArea->Height, top, h);
  // These strips are what the work area leaves over: a height of 1080 with a work area ending at
  // 1040 adds a 40-pixel strip at the bottom. The areas may overlap, at the corners for example,
  // so they can't be summed.
  if (top > 0) areas.push_back({0, 0, w, top});
  if (bottom < h) areas.push_back({0, bottom, w, h - bottom});
  if (left > 0) areas.push_back({0, 0, left, h});
  if (right < w) areas.push_back({right, 0, w - right, h});
  if (HasEdge(edges, InkEdges::Left)) areas.push_back({0, 0, 2, h});
  if (HasEdge(edges, InkEdges::Top)) areas.push_back({0, 0, w, 2});
  if (HasEdge(edges, InkEdges::Right)) areas.push_back({w - 2, 0, 2, h});
  if (HasEdge(edges, InkEdges::Bottom)) areas.push_back({0, h - 2, w, 2});
  return areas;
}

// One whiteboard outranks any number of drawing windows; an empty list gives Off.
ScreenInkMode ScreenInk::Combined(std::span<const ScreenInkMode> modes) {
  const auto any = [&](ScreenInkMode mode) { return std::find(modes.begin(), modes.end(), mode) != modes.end(); };
  if (any(ScreenInkMode::Whiteboard)) return ScreenInkMode::Whiteboard;
  if (any(ScreenInkMode::Draw)) return ScreenInkMode::Draw;
  return ScreenInkMode::Off;
}

}  // namespace pelmorant
