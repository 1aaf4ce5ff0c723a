#include "model/screen/ScreenRecordingQuality.h"

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"

namespace pelmorant {

namespace {

constexpr double kFullHdPixels = 1920.0 * 1080.0;
constexpr double kSoundBitsPerSecond = 192'000;
constexpr double kTenMinutesInSeconds = 600;

void CheckPositive(std::int32_t value, const char* name) {
  if (value <= 0) throw ArgumentError("The value must be greater than zero.", name);
}

double BaseRate(RecordingQuality quality) {
  switch (quality) {
    case RecordingQuality::Balanced:
      return 6'000'000;
    case RecordingQuality::Small:
      return 3'000'000;
    case RecordingQuality::High:
      return 12'000'000;
  }
  throw ArgumentOutOfRangeError("quality", "Unknown recording quality.");
}

}  // namespace

std::uint32_t ScreenRecordingQuality::Bitrate(RecordingQuality quality, std::int32_t width, std::int32_t height,
                                              std::int32_t fps) {
  CheckPositive(width, "width");
  CheckPositive(height, "height");
  CheckPositive(fps, "fps");
  const double factor = fps > 30 ? 1.5 : 1.0;
  const double rate = static_cast<double>(width) * height / kFullHdPixels * BaseRate(quality) * factor;
  const double rounded = RoundHalfEven(rate);
  return SaturatingCast<std::uint32_t>(rounded < 1 ? 1 : rounded);
}

std::int64_t ScreenRecordingQuality::EstimateBytesPer10Minutes(RecordingQuality quality, std::int32_t width,
                                                               std::int32_t height, std::int32_t fps, bool withSound) {
  const double bitsPerSecond = Bitrate(quality, width, height, fps) * 1.15 + (withSound ? kSoundBitsPerSecond : 0);
  return SaturatingCast<std::int64_t>(RoundHalfEven(bitsPerSecond * kTenMinutesInSeconds * 0.125));
}

}  // namespace pelmorant
