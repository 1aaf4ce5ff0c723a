#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/edit/EditComposition.h"
#include "model/core/PixelSize.h"
#include "model/frames/Nv12Image.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// Renders a composition at any time: the picture as BT.709 studio-range NV12 of the output size,
// and the sound as 48,000 Hz interleaved stereo floats. Main pictures are letterboxed, centred,
// on black; upper pictures are stretched to their places (scaled from the composition's frame to
// the output) and blended at their opacity; each time shows the source picture whose display
// interval holds it. Sound tracks are trimmed, delayed, scaled by their volume, summed and
// clipped once. Files open on first use. One thread at a time uses a renderer.
class CompositionRenderer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // `output` is even and positive. Throws std::invalid_argument otherwise.
  CompositionRenderer(EditComposition composition, PixelSize output);
  ~CompositionRenderer();
  CompositionRenderer(const CompositionRenderer&) = delete;
  CompositionRenderer& operator=(const CompositionRenderer&) = delete;

  PixelSize OutputSize() const;

  // Draws the picture at `time` into `frame`, which has the output size. A file that cannot be
  // decoded throws.
  void RenderPicture(TimeSpan time, Nv12Image& frame);

  // Fills `samples` (frames x 2 floats) with the sound that starts at sample `first` (48,000 a
  // second from the start). Reading on from where the last call ended decodes on; going back
  // reads the files again.
  void RenderSound(std::int64_t first, std::span<float> samples);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pelmorant
