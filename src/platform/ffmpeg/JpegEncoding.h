#pragma once

#include <cstdint>
#include <vector>

namespace pelmorant {

// Encodes an opaque BGRA picture (rows `stride` bytes apart) as a baseline JPEG file with
// libavcodec's mjpeg encoder at a high quality. Throws PlatformError naming the failed call.
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* bgra, std::int32_t stride, std::int32_t width,
                                     std::int32_t height);

}  // namespace pelmorant
