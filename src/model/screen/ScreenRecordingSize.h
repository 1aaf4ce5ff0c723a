#pragma once

#include <cstdint>
#include <optional>

#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/core/Result.h"

namespace pelmorant {

// The frame size of a recording and where the captured picture goes inside it.
struct ScreenRecordingSize {
  // The encodable frame for a source of this size: scaled down (never up) to fit 4096 x 4096,
  // each side made even. Fails with "Cannot record a source of size WxH." for a side of 0 or less.
  static Result<PixelSize> Fit(std::int32_t width, std::int32_t height);

  // Where a picture of the source's aspect is drawn inside the frame: as large as fits, centred
  // with even offsets (rounded down). None for a source without a positive size.
  static std::optional<PixelRect> Letterbox(PixelSize source, PixelSize frame);

  // The part of a picture of `size` that is recorded: the whole picture (unchanged) without a
  // part; else the part clipped to the picture with even sides, none when under 2 pixels remain
  // in either direction.
  static std::optional<PixelRect> Crop(const std::optional<PixelRect>& part, PixelSize size);

  // `value` truncated toward zero, saturated into 32 bits (NaN gives 0), its lowest bit
  // cleared, and at least 2.
  static std::int32_t Even(double value);
};

}  // namespace pelmorant
