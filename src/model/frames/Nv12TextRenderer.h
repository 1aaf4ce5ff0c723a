#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/core/PixelRect.h"
#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/RgbaColor.h"
#include "platform/canvas/TextFormat.h"

namespace pelmorant {

// Draws full-frame text cards into 1920x1080 NV12 frames: a plain background, large white text
// centred in the frame and, optionally, a smaller grey subtitle in a band below the middle.
// Everything it draws with is made once; a renderer is used by one thread at a time.
class Nv12TextRenderer {
 public:
  // fontSize is the main text's size in pixels. Fails with std::invalid_argument ("fontSize")
  // unless it is positive and finite; PlatformError when the drawing surface cannot be made.
  explicit Nv12TextRenderer(float fontSize);

  // Overwrites the whole frame (at least 3,110,400 bytes, pitch 1920), luma and chroma: the
  // background colour, the text (it may hold line breaks; long lines wrap inside the frame's
  // width) centred both ways, and the subtitle when given, centred in a band 0.6 font sizes
  // high that starts 0.6 font sizes below the middle line, at 0.3 x the font size.
  void Render(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
              std::optional<std::string_view> subtitle = std::nullopt);

  // The same card without a subtitle, rewriting only what changed when `frame` is the frame of
  // one of this renderer's last kMostFrames calls, made without a subtitle on the same background
  // and left as that call gave it except inside the areas it was told to restore: then only the
  // old and the new ink of what changed since that call (each glyph that changed, or each line
  // whose glyphs are more than it compares) and those areas are drawn again. `toRestore` (at most
  // kMostRestored areas) are areas the caller will draw over before the next call into that
  // frame, which puts the card back there. Any other frame gets the whole card. Either way the
  // bytes equal Render's. Returns the bounds of the part of the frame it wrote: the whole frame
  // when it drew the whole card, else nothing outside what changed and the areas it restored.
  static constexpr std::size_t kMostRestored = 4;
  // Texts of more lines than this are drawn whole.
  static constexpr std::size_t kMostLines = 8;
  // Glyphs of a text kept to compare: a line whose glyphs are all kept redraws only the glyphs
  // that changed, any other line all its ink.
  static constexpr std::size_t kMostGlyphs = 96;
  // Frames drawn in turn (a ring of buffers) whose cards are kept.
  static constexpr std::size_t kMostFrames = 3;
  PixelRect Update(std::string_view text, const RgbaColor& background, std::span<std::uint8_t> frame,
                   std::initializer_list<PixelRect> toRestore);

  // Forgets what `frame` holds, for a frame written by others since: the next Update into it
  // draws the whole card.
  void Forget(std::span<const std::uint8_t> frame);

  // The subtitle's font: absent until the first render with a subtitle, then kept.
  const TextFormat* SubtitleFormat() const { return subtitleFormat_.get(); }

 private:
  float fontSize_;
  TextFormat format_;
  Canvas2D canvas_;
  std::unique_ptr<TextFormat> subtitleFormat_;

  // A text laid out: its lines and their glyphs, line after line (as many as were kept).
  struct LaidText {
    std::string_view Text;
    std::span<const CanvasTextLine> Lines;
    std::span<const CanvasGlyph> Glyphs;
  };
  // A card as drawn: its background and its text laid out in lines.
  struct Card {
    RgbaColor Background;
    std::string Text;
    std::array<CanvasTextLine, kMostLines> Lines{};
    int LineCount = 0;  // all of them; the first kMostLines are in Lines
    std::array<CanvasGlyph, kMostGlyphs> Glyphs{};
    std::size_t GlyphCount = 0;  // those of Glyphs kept

    void Set(const RgbaColor& background, const LaidText& laid, int lineCount);
    LaidText Laid() const;
    // Whether an Update on `background` may redraw only what changed from this card.
    bool Fits(const RgbaColor& background) const;
  };
  static PixelRect ChangedInk(const LaidText& before, const LaidText& now);
  // What a frame of an Update holds: its card, and the areas the caller draws over.
  struct KeptFrame {
    const std::uint8_t* Frame = nullptr;
    Card Drawn;
    std::array<PixelRect, kMostRestored> ToRestore{};
    std::size_t Restored = 0;
  };
  // The card the canvas holds after an Update (when canvasHoldsCard_), and the frames of the last
  // Updates, oldest first.
  Card canvasCard_;
  bool canvasHoldsCard_ = false;
  std::array<KeptFrame, kMostFrames> kept_{};
  // Where an Update lays its text out.
  std::array<CanvasTextLine, kMostLines> laidLines_{};
  std::array<CanvasGlyph, kMostGlyphs> laidGlyphs_{};
};

}  // namespace pelmorant
