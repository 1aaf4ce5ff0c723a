#include "model/frames/Nv12TextRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "model/core/PixelRect.h"
#include "model/frames/BgraToNv12Rows.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/PixelAreas.h"
#include "platform/canvas/FontFamilies.h"

namespace pelmorant {
namespace {

constexpr RgbaColor kTextColor{1, 1, 1, 1};
constexpr RgbaColor kSubtitleColor{0.55f, 0.55f, 0.6f, 1};

constexpr CanvasBox kWholeFrame{0, 0, kNv12Width, kNv12Height};

// The smallest rectangle with even edges around `area` (its 2x2 chroma blocks whole).
PixelRect EvenCover(const PixelRect& area) {
  const int x0 = area.X - (area.X & 1), y0 = area.Y - (area.Y & 1);
  const int x1 = area.X + area.Width + ((area.X + area.Width) & 1);
  const int y1 = area.Y + area.Height + ((area.Y + area.Height) & 1);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelOf(const CanvasArea& area) { return {area.X, area.Y, area.Width, area.Height}; }

using PixelAreas::IsEmpty;
using PixelAreas::Overlap;
using PixelAreas::Union;

// The glyphs of `line` among `glyphs` when they are all there, starting at `first`; else none.
std::optional<std::span<const CanvasGlyph>> GlyphsOf(const CanvasTextLine& line, std::span<const CanvasGlyph> glyphs,
                                                     std::size_t first) {
  if (first + std::size_t(line.Glyphs) > glyphs.size()) return std::nullopt;
  return glyphs.subspan(first, std::size_t(line.Glyphs));
}

// Where the glyphs of `now` differ from those of `before`: the old and the new ink of each.
PixelRect ChangedGlyphs(std::span<const CanvasGlyph> before, std::span<const CanvasGlyph> now) {
  PixelRect changed;
  for (std::size_t k = 0; k < std::max(before.size(), now.size()); ++k) {
    if (k < before.size() && k < now.size() && before[k] == now[k]) continue;
    if (k < before.size()) changed = Union(changed, PixelOf(before[k].Ink));
    if (k < now.size()) changed = Union(changed, PixelOf(now[k].Ink));
  }
  return changed;
}

float CheckedFontSize(float fontSize) {
  if (!(fontSize > 0) || !std::isfinite(fontSize)) throw std::invalid_argument("fontSize");
  return fontSize;
}

}  // namespace

// Where the lines of `now` differ from those of `before`: the old and the new ink of each glyph
// that changed in a line whose glyphs both keep, else of each line that changed (text or place).
PixelRect Nv12TextRenderer::ChangedInk(const LaidText& before, const LaidText& now) {
  PixelRect changed;
  std::size_t beforeGlyph = 0, nowGlyph = 0;
  for (std::size_t i = 0; i < std::max(now.Lines.size(), before.Lines.size()); ++i) {
    const CanvasTextLine* old = i < before.Lines.size() ? &before.Lines[i] : nullptr;
    const CanvasTextLine* line = i < now.Lines.size() ? &now.Lines[i] : nullptr;
    if (old && line) {
      const auto oldGlyphs = GlyphsOf(*old, before.Glyphs, beforeGlyph);
      const auto lineGlyphs = GlyphsOf(*line, now.Glyphs, nowGlyph);
      beforeGlyph += std::size_t(old->Glyphs);
      nowGlyph += std::size_t(line->Glyphs);
      if (oldGlyphs && lineGlyphs) {
        changed = Union(changed, ChangedGlyphs(*oldGlyphs, *lineGlyphs));
        continue;
      }
      if (old->X == line->X && old->Baseline == line->Baseline &&
          before.Text.substr(std::size_t(old->Start), std::size_t(old->Length)) ==
              now.Text.substr(std::size_t(line->Start), std::size_t(line->Length))) {
        continue;
      }
    }
    if (old) changed = Union(changed, PixelOf(old->Ink));
    if (line) changed = Union(changed, PixelOf(line->Ink));
  }
  return EvenCover(changed);
}

Nv12TextRenderer::Nv12TextRenderer(float fontSize)
    : fontSize_(CheckedFontSize(fontSize)), format_(kUiFontFamily, fontSize_), canvas_(kNv12Width, kNv12Height) {
  // Room for the texts of the cards, so that an Update allocates nothing.
  canvasCard_.Text.reserve(256);
  for (KeptFrame& kept : kept_) kept.Drawn.Text.reserve(256);
}

void Nv12TextRenderer::Render(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
                              std::optional<std::string_view> subtitle) {
  canvas_.Clear(background);
  canvas_.DrawTextCentred(text, format_, kWholeFrame, kTextColor);
  if (subtitle) {
    if (!subtitleFormat_) subtitleFormat_ = std::make_unique<TextFormat>(kUiFontFamily, 0.3f * fontSize_);
    const float bandHeight = 0.6f * fontSize_;
    canvas_.DrawTextCentred(*subtitle, *subtitleFormat_, {0, kNv12Height / 2 + bandHeight, kNv12Width, bandHeight},
                            kSubtitleColor);
  }
  Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), {0, 0, kNv12Width, kNv12Height}, frame);
  canvasHoldsCard_ = false;
  Forget(frame);
}

void Nv12TextRenderer::Card::Set(const RgbaColor& background, const LaidText& laid, int lineCount) {
  Background = background;
  Text.assign(laid.Text);
  std::copy(laid.Lines.begin(), laid.Lines.end(), Lines.begin());
  LineCount = lineCount;
  std::copy(laid.Glyphs.begin(), laid.Glyphs.end(), Glyphs.begin());
  GlyphCount = laid.Glyphs.size();
}

Nv12TextRenderer::LaidText Nv12TextRenderer::Card::Laid() const {
  return {Text, std::span(Lines).first(std::size_t(std::clamp(LineCount, 0, int(kMostLines)))),
          std::span(Glyphs).first(GlyphCount)};
}

bool Nv12TextRenderer::Card::Fits(const RgbaColor& background) const {
  return Background == background && LineCount <= int(kMostLines);
}

void Nv12TextRenderer::Forget(std::span<const std::uint8_t> frame) {
  for (KeptFrame& kept : kept_) {
    if (kept.Frame == frame.data()) kept.Frame = nullptr;
  }
}

namespace {

// The bytes a frame holds where its card shows only the background: the NV12 of one 2x2 block of it.
struct BackgroundBytes {
  std::uint8_t Luma, U, V;

  explicit BackgroundBytes(const RgbaColor& background) {
    const auto pixel = PremultipliedBgra(background);
    std::array<std::uint8_t, 8> block;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = pixel[i % 4];
    std::array<std::uint8_t, 2> chroma;
    BgraToNv12Rows::Luma(block.data(), &Luma, 1);
    BgraToNv12Rows::Chroma(block.data(), block.data(), chroma.data(), 1);
    U = chroma[0];
    V = chroma[1];
  }

  // Fills `area` (even edges, inside the frame) of the frame.
  void Fill(const PixelRect& area, std::span<std::uint8_t> frame) const {
    for (int y = area.Y; y < area.Y + area.Height; ++y) {
      std::fill_n(frame.begin() + std::ptrdiff_t(y) * kNv12Pitch + area.X, area.Width, Luma);
    }
    for (int y = area.Y / 2; y < (area.Y + area.Height) / 2; ++y) {
      std::uint8_t* row = frame.data() + kNv12LumaBytes + std::size_t(y) * kNv12Pitch + area.X;
      for (int x = 0; x < area.Width; x += 2) {
        row[x] = U;
        row[x + 1] = V;
      }
    }
  }
};

// The part of `area` inside the frame, its edges moved out to even ones (64-bit: a huge area
// must not wrap round).
PixelRect EvenInside(const PixelRect& area) {
  const auto edge = [](std::int64_t at, int limit) { return int(std::clamp<std::int64_t>(at, 0, limit)); };
  const int x0 = edge(area.X, kNv12Width) & ~1, y0 = edge(area.Y, kNv12Height) & ~1;
  const int x1 = (edge(std::int64_t{area.X} + area.Width, kNv12Width) + 1) & ~1;
  const int y1 = (edge(std::int64_t{area.Y} + area.Height, kNv12Height) + 1) & ~1;
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// `area` (even edges) widened to whole 32-pixel columns, which convert without single pixels at
// the ends: the canvas holds the card everywhere.
PixelRect WholeVectors(const PixelRect& area) {
  if (IsEmpty(area)) return area;
  const int x0 = std::max(area.X, 0) & ~31;
  const int x1 = std::min((area.X + area.Width + 31) & ~31, kNv12Width);
  return {x0, area.Y, x1 - x0, area.Height};
}

}  // namespace

PixelRect Nv12TextRenderer::Update(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
                                   std::initializer_list<PixelRect> toRestore) {
  if (toRestore.size() > kMostRestored) throw std::invalid_argument("toRestore");
  const int lineCount = canvas_.ParagraphTextCentredLines(text, format_, kWholeFrame, laidLines_, laidGlyphs_);
  const auto shown = std::span(laidLines_).first(std::size_t(std::min(lineCount, int(kMostLines))));
  std::size_t glyphCount = 0;
  for (const CanvasTextLine& line : shown) glyphCount += std::size_t(line.Glyphs);
  const LaidText laid{text, shown, std::span(laidGlyphs_).first(std::min(glyphCount, kMostGlyphs))};
  // The frame's entry among the kept ones, else the oldest, which it replaces.
  std::size_t index = 0;
  while (index < kept_.size() && kept_[index].Frame != frame.data()) ++index;
  const bool known = index < kept_.size();
  if (!known) index = 0;
  PixelRect rewritten;
  if (known && canvasHoldsCard_ && canvasCard_.Fits(background) && kept_[index].Drawn.Fits(background) &&
      lineCount <= int(kMostLines)) {
    // The canvas holds the card of the last Update: only where a line changed since does it change.
    const PixelRect redrawn = ChangedInk(canvasCard_.Laid(), laid);
    if (!IsEmpty(redrawn)) {
      const CanvasArea area{redrawn.X, redrawn.Y, redrawn.Width, redrawn.Height};
      canvas_.Clear(background, area);
      canvas_.DrawParagraphTextCentred(text, format_, kWholeFrame, kTextColor, area);
    }
    // The frame holds the card of its own last Update: only where a line changed since then does it change.
    const KeptFrame& kept = kept_[index];
    const PixelRect changed = WholeVectors(ChangedInk(kept.Drawn.Laid(), laid));
    if (!IsEmpty(changed)) Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), changed, frame);
    rewritten = changed;
    // An area away from every line's ink holds the background alone, which is filled in.
    const BackgroundBytes plain(background);
    for (std::size_t i = 0; i < kept.Restored; ++i) {
      const PixelRect area = EvenInside(kept.ToRestore[i]);
      if (std::none_of(laid.Lines.begin(), laid.Lines.end(),
                       [&](const CanvasTextLine& line) { return Overlap(area, PixelOf(line.Ink)); })) {
        plain.Fill(area, frame);
      } else {
        Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), area, frame);
      }
      rewritten = Union(rewritten, area);
    }
  } else {
    Render(text, background, frame);
    rewritten = {0, 0, kNv12Width, kNv12Height};
  }
  // Newest last.
  std::rotate(kept_.begin() + std::ptrdiff_t(index), kept_.begin() + std::ptrdiff_t(index) + 1, kept_.end());
  KeptFrame& now = kept_.back();
  now.Frame = frame.data();
  now.Drawn.Set(background, laid, lineCount);
  now.Restored = toRestore.size();
  std::copy(toRestore.begin(), toRestore.end(), now.ToRestore.begin());
  canvasCard_.Set(background, laid, lineCount);
  canvasHoldsCard_ = true;
  return rewritten;
}

}  // namespace pelmorant
