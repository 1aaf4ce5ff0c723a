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

float CheckedFontSize(float fontSize) {
  if (!(fontSize > 0) || !std::isfinite(fontSize)) throw std::invalid_argument("fontSize");
  return fontSize;
}

}  // namespace

Nv12TextRenderer::Nv12TextRenderer(float fontSize)
    : fontSize_(CheckedFontSize(fontSize)), format_(kUiFontFamily, fontSize_), canvas_(kNv12Width, kNv12Height) {}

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
  card_.reset();
}

void Nv12TextRenderer::Update(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
                              std::initializer_list<PixelRect> toRestore) {
  if (toRestore.size() > kMostRestored) throw std::invalid_argument("toRestore");
  std::array<CanvasTextLine, kMostLines> lines;
  const int lineCount = canvas_.TextCentredLines(text, format_, kWholeFrame, lines);
  const bool kept = card_ && card_->Frame == frame.data() && card_->Background == background &&
                    lineCount <= int(kMostLines) && card_->LineCount <= int(kMostLines);
  if (kept) {
    // The canvas holds the previous card; only where a line changed its text or its place does it change.
    PixelRect changed;
    for (int i = 0; i < std::max(lineCount, card_->LineCount); ++i) {
      const CanvasTextLine* before = i < card_->LineCount ? &card_->Lines[std::size_t(i)] : nullptr;
      const CanvasTextLine* after = i < lineCount ? &lines[std::size_t(i)] : nullptr;
      if (before && after && before->X == after->X && before->Baseline == after->Baseline &&
          std::string_view(card_->Text).substr(std::size_t(before->Start), std::size_t(before->Length)) ==
              text.substr(std::size_t(after->Start), std::size_t(after->Length))) {
        continue;
      }
      if (before) changed = Union(changed, PixelOf(before->Ink));
      if (after) changed = Union(changed, PixelOf(after->Ink));
    }
    changed = EvenCover(changed);
    if (!IsEmpty(changed)) {
      const CanvasArea area{changed.X, changed.Y, changed.Width, changed.Height};
      canvas_.Clear(background, area);
      canvas_.DrawTextCentred(text, format_, kWholeFrame, kTextColor, area);
      Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), changed, frame);
    }
    for (std::size_t i = 0; i < card_->Restored; ++i) {
      Nv12::FromBgra32Region(canvas_.Pixels(), canvas_.Stride(), EvenCover(card_->ToRestore[i]), frame);
    }
  } else {
    Render(text, background, frame);
    card_ = Card{};  // not emplace(): clang cannot see the nested aggregate as default-constructible
    card_->Text.reserve(256);
  }
  card_->Frame = frame.data();
  card_->Background = background;
  card_->Text.assign(text);
  card_->Lines = lines;
  card_->LineCount = lineCount;
  card_->Restored = toRestore.size();
  std::copy(toRestore.begin(), toRestore.end(), card_->ToRestore.begin());
}

}  // namespace pelmorant
