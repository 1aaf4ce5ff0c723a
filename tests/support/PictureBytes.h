#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelmorant::testing {

// An ICC profile with the sRGB primaries and white point but linear tone curves: its mid grey
// is much lighter in sRGB.
inline std::vector<std::uint8_t> LinearRgbProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}

// A PNG chunk: length, type, data and CRC.
inline std::string PngChunk(const std::string& type, const std::string& data) {
  const auto big = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : type + data) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return big(std::uint32_t(data.size())) + type + data + big(~crc);
}

// The first bytes of a PNG whose header claims `width` x `height`: the signature, the header
// and the start of its (empty) picture data.
inline std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  const auto big = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", big(width) + big(height) + std::string{8, 6, 0, 0, 0}) +
         PngChunk("IDAT", "");
}

}  // namespace pelmorant::testing
