#include "engine/camera/FrameComposer.h"

#include <algorithm>
#include <stdexcept>

#include "model/frames/Nv12.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

namespace {

constexpr std::int32_t kAllClip = 256;
// 36 rows of 1920 bytes: about 69 KB of each of the three frames, so a band stays in the cache.
constexpr int kBandRows = 36;

}  // namespace

std::optional<Nv12View> FrameComposer::Compose(const ComposerInput& input) {
  if (input.StandInWeight == 0) {
    if (!input.LiveFresh || !input.Live) return std::nullopt;
    return Mirrored(*input.Live, input.Mirror);
  }
  if (!input.Clip) throw std::logic_error("A Stand-In weight needs a Clip frame.");
  if (!input.LiveFresh && input.ClipStalled) return std::nullopt;
  if (!input.LiveFresh || input.StandInWeight >= kAllClip) {
    return Mirrored(input.Clip->At(input.TickUtcTicks), input.Mirror);
  }
  // The crossfade goes through the frame in bands small enough to be flipped while still in the
  // cache, which saves a whole pass over memory.
  const std::span<const std::uint8_t> live = input.Live->Bytes(), clip = input.Clip->Bytes();
  const std::span<std::uint8_t> blend = blend_.Bytes();
  for (int row = 0; row < kNv12Rows; row += kBandRows) {
    const int rows = std::min(kBandRows, kNv12Rows - row);
    const std::size_t offset = std::size_t(row) * kNv12Pitch, bytes = std::size_t(rows) * kNv12Pitch;
    Nv12Blend::Blend(live.subspan(offset, bytes), clip.subspan(offset, bytes), input.StandInWeight,
                     blend.subspan(offset, bytes));
    if (input.Mirror) Nv12::MirrorRowsInPlace(blend, row, rows);
  }
  return blend_.View(input.TickUtcTicks);
}

Nv12View FrameComposer::Mirrored(const Nv12View& base, bool mirror) {
  if (!mirror) return base;
  Nv12::Mirror(base.Bytes(), mirror_.Bytes());
  return mirror_.View(base.UtcTicks());
}

}  // namespace pelmorant
