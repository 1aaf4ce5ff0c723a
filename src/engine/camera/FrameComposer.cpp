#include "engine/camera/FrameComposer.h"

#include <algorithm>
#include <stdexcept>

#include "engine/camera/LatestFrame.h"
#include "model/feed/OutputFeedWriter.h"
#include "model/frames/Nv12.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant::FrameComposer {

namespace {

constexpr std::int32_t kAllClip = 256;
// 36 rows of 1920 bytes: about 69 KB of each of the three frames, so a band stays in the cache.
constexpr int kBandRows = 36;

// A frame the composer reads: 1080p, and packed when it is more than copied.
const Nv12View& Checked(const Nv12View& frame, bool transformed) {
  OutputFeedWriter::RequireFrame(frame);
  if (transformed && !frame.Packed()) throw std::logic_error("Only a packed frame can be mirrored or crossfaded.");
  return frame;
}

// A picture shown alone, mirrored when asked.
BaseFrame Alone(const Nv12View& picture, bool mirror) { return BaseFrame{picture, std::nullopt, 0, mirror}; }

}  // namespace

std::optional<BaseFrame> Choose(const ComposerInput& input) {
  if (input.StandInWeight == 0) {
    if (!input.LiveFresh || !input.Live) return std::nullopt;
    return Alone(Checked(*input.Live, input.Mirror), input.Mirror);
  }
  if (!input.Clip) throw std::logic_error("A Stand-In weight needs a Clip frame.");
  if (!input.LiveFresh && input.ClipStalled) return std::nullopt;
  if (!input.LiveFresh || input.StandInWeight >= kAllClip) {
    return Alone(Checked(*input.Clip, input.Mirror).At(input.TickUtcTicks), input.Mirror);
  }
  return BaseFrame{.Picture = Checked(*input.Live, true).At(input.TickUtcTicks),
                   .FadeTo = Checked(*input.Clip, true),
                   .FadeWeight = input.StandInWeight,
                   .Mirror = input.Mirror};
}

void Compose(const BaseFrame& base, std::span<std::uint8_t> frame) {
  if (!base.FadeTo) {
    if (base.Mirror) return Nv12::Mirror(base.Picture.Bytes(), frame);
    return Nv12::CopyPacked(base.Picture, frame);
  }
  // The crossfade goes through the frame in bands small enough to be flipped while still in the
  // cache, which saves a whole pass over memory.
  const std::span<const std::uint8_t> live = base.Picture.Bytes(), clip = base.FadeTo->Bytes();
  for (int row = 0; row < kNv12Rows; row += kBandRows) {
    const int rows = std::min(kBandRows, kNv12Rows - row);
    const std::size_t offset = std::size_t(row) * kNv12Pitch, bytes = std::size_t(rows) * kNv12Pitch;
    Nv12Blend::Blend(live.subspan(offset, bytes), clip.subspan(offset, bytes), base.FadeWeight,
                     frame.subspan(offset, bytes));
    if (base.Mirror) Nv12::MirrorRowsInPlace(frame, row, rows);
  }
}

}  // namespace pelmorant::FrameComposer
