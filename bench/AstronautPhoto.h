#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MediaBenchUtil.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant::bench {

// The shared astronaut photo scaled to 4000 x 3000 by the ffmpeg program, as raw BGRA and as
// PhotoPixels: the picture the photo benchmarks work on.
inline constexpr std::int32_t kPhotoWidth = 4000, kPhotoHeight = 3000;

inline const std::filesystem::path& RawPhoto() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path raw = MediaFolder() / "astronaut-4000x3000.bgra";
    RunFfmpeg("-i " + Quote(std::filesystem::path(PELMORANT_SHARED_FILES) / "pictures/astronaut.png") +
              " -vf scale=4000:3000 -pix_fmt bgra -f rawvideo " + Quote(raw));
    return raw;
  }();
  return path;
}

inline const PhotoPixels& PhotoPicture() {
  static const PhotoPixels pixels = [] {
    std::ifstream file(RawPhoto(), std::ios::binary);
    PhotoPixels::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return PhotoPixels(std::move(bytes), kPhotoWidth, kPhotoHeight);
  }();
  return pixels;
}

}  // namespace pelmorant::bench
