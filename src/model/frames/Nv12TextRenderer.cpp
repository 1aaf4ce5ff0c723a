#include "model/frames/Nv12TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/core/PixelRect.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Frame.h"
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

bool IsEmpty(const PixelRect& area) { return area.Width <= 0 || area.Height <= 0; }

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  const int x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Where `lines` of `text` differ from the `count` lines of `before` (text or place): the old and
// the new ink of each line that changed.
PixelRect ChangedInk(std::string_view before, std::span<const CanvasTextLine> beforeLines, std::string_view text,
                     std::span<const CanvasTextLine> lines) {
  PixelRect changed;
  for (std::size_t i = 0; i < std::max(lines.size(), beforeLines.size()); ++i) {
    const CanvasTextLine* old = i < beforeLines.size() ? &beforeLines[i] : nullptr;
    const CanvasTextLine* now = i < lines.size() ? &lines[i] : nullptr;
    if (old && now && old->X == now->X && old->Baseline == now->Baseline &&
        before.substr(std::size_t(old->Start), std::size_t(old->Length)) ==
            text.substr(std::size_t(now->Start), std::size_t(now->Length))) {
      continue;
    }
    if (old) changed = Union(changed, PixelOf(old->Ink));
    if (now) changed = Union(changed, PixelOf(now->Ink));
  }
  return EvenCover(changed);
}

float CheckedFontSize(float fontSize) {
  if (!(fontSize > 0) || !std::isfinite(fontSize)) throw std::invalid_argument("fontSize");
  return fontSize;
}

}  // namespace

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

void Nv12TextRenderer::Card::Set(const RgbaColor& background, std::string_view text,
                                 const std::array<CanvasTextLine, kMostLines>& lines, int lineCount) {
  Background = background;
  Text.assign(text);
  Lines = lines;
  LineCount = lineCount;
}

std::span<const CanvasTextLine> Nv12TextRenderer::Card::Laid() const {
  return std::span(Lines).first(std::size_t(std::clamp(LineCount, 0, int(kMostLines))));
}

bool Nv12TextRenderer::Card::Fits(const RgbaColor& background) const {
  return Background == background && LineCount <= int(kMostLines);
}

void Nv12TextRenderer::Forget(std::span<const std::uint8_t> frame) {
  for (KeptFrame& kept : kept_) {
    if (kept.Frame == frame.data()) kept.Frame = nullptr;
  }
}

void Nv12TextRenderer::Update(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
                              std::initializer_list<PixelRect> toRestore) {
  if (toRestore.size() > kMostRestored) throw std::invalid_argument("toRestore");
  std::array<CanvasTextLine, kMostLines> lines;
  const int lineCount = canvas_.TextCentredLines(text, format_, kWholeFrame, lines);
  // The frame's entry among the kept ones, else the oldest, which it replaces.
  std::size_t index = 0;
  while (index < kept_.size() && kept_[index].Frame != frame.data()) ++index;
  const bool known = index < kept_.size();
  if (!known) index = 0;
  if (known && canvasHoldsCard_ && canvasCard_.Fits(background) && kept_[index].Drawn.Fits(background) &&
      lineCount <= int(kMostLines)) {
    const std::span<const CanvasTextLine> laid = std::span(lines).first(std::size_t(lineCount));
    // The canvas holds the card of the last Update: only where a line changed since does it change.
    const PixelRect redrawn = ChangedInk(canvasCard_.Text, canvasCard_.Laid(), text, laid);
    if (!IsEmpty(redrawn)) {
      const CanvasArea area{redrawn.X, redrawn.Y, redrawn.Width, redrawn.Height};
      canvas_.Clear(background, area);
      canvas_.DrawTextCentred(text, format_, kWholeFrame, kTextColor, area);
    }
    // The frame holds the card of its own last Update: only where a line changed since then does it change.
    const KeptFrame& kept = kept_[index];
    const PixelRect changed = ChangedInk(kept.Drawn.Text, kept.Drawn.Laid(), text, laid);
    if (!IsEmpty(changed)) Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), changed, frame);
    for (std::size_t i = 0; i < kept.Restored; ++i) {
      Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), EvenCover(kept.ToRestore[i]), frame);
    }
  } else {
    Render(text, background, frame);
  }
  // Newest last.
  std::rotate(kept_.begin() + std::ptrdiff_t(index), kept_.begin() + std::ptrdiff_t(index) + 1, kept_.end());
  KeptFrame& now = kept_.back();
  now.Frame = frame.data();
  now.Drawn.Set(background, text, lines, lineCount);
  now.Restored = toRestore.size();
  std::copy(toRestore.begin(), toRestore.end(), now.ToRestore.begin());
  canvasCard_.Set(background, text, lines, lineCount);
  canvasHoldsCard_ = true;
}

}  // namespace pelmorant
