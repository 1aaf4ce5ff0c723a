#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ffmpeg/MediaWriter.h"

namespace pelmorant::testing {

// Writes three grey 160x120 pictures at 10 a second, stored to be shown turned clockwise by
// `degrees` (the ffmpeg program of this Debian release cannot tag a rotation).
inline void WriteTurnedClip(const std::filesystem::path& path, std::int32_t degrees) {
  VideoEncoding encoding;
  encoding.Width = 160;
  encoding.Height = 120;
  encoding.FrameRate = 10;
  encoding.BitRate = 200'000;
  encoding.Rotation = degrees;
  MediaWriter writer(path, VideoEncoderKind::Software, encoding);
  const std::vector<std::uint8_t> grey(160 * 120 * 3 / 2, 128);
  for (std::int64_t i = 0; i < 3; ++i) writer.Write(grey, i);
  writer.Finish();
}

}  // namespace pelmorant::testing
