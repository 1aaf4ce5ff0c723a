#include "model/faces/Nv12Crop.h"

#include "model/faces/AffineWarp.h"
#include "model/frames/Bt601.h"

namespace pelmorant::Nv12Crop {
namespace {

struct Colour {
  float R = 0, G = 0, B = 0;
};

// One camera pixel in RGB, black outside the picture.
[[gnu::always_inline]] inline Colour PixelAt(const Nv12View& frame, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= frame.Width() || y >= frame.Height()) return {};
  const std::uint8_t* chroma = frame.ChromaRow(y / 2) + (x & ~1);
  const int u = chroma[0], v = chroma[1];
  const int luma = Bt601::ScaledLuma20(frame.LumaRow(y)[x]);
  return {static_cast<float>(Bt601::Red20(luma, v)), static_cast<float>(Bt601::Green20(luma, u, v)),
          static_cast<float>(Bt601::Blue20(luma, u))};
}

float Mix(float c00, float c10, float c01, float c11, float fx, float fy) {
  const float top = c00 + (c10 - c00) * fx;
  const float bottom = c01 + (c11 - c01) * fx;
  return top + (bottom - top) * fy;
}

}  // namespace

Rgb One(const Nv12View& frame, double sx, double sy) {
  const std::int32_t x0 = AffineWarp::Floor(sx), y0 = AffineWarp::Floor(sy);
  if (x0 >= frame.Width() || y0 >= frame.Height() || x0 < -1 || y0 < -1) return {0, 0, 0};
  const Colour c00 = PixelAt(frame, x0, y0), c10 = PixelAt(frame, x0 + 1, y0);
  const Colour c01 = PixelAt(frame, x0, y0 + 1), c11 = PixelAt(frame, x0 + 1, y0 + 1);
  const auto fx = static_cast<float>(sx - x0), fy = static_cast<float>(sy - y0);
  return {AffineWarp::ToByte(Mix(c00.R, c10.R, c01.R, c11.R, fx, fy)),
          AffineWarp::ToByte(Mix(c00.G, c10.G, c01.G, c11.G, fx, fy)),
          AffineWarp::ToByte(Mix(c00.B, c10.B, c01.B, c11.B, fx, fy))};
}

void ToRgbPlanes(const Nv12View& frame, const Affine2x3& inverse, std::int32_t size, std::span<float> tensor) {
  const std::size_t plane = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  float* red = tensor.data();
  float* green = red + plane;
  float* blue = green + plane;
  for (std::int32_t r = 0; r < size; ++r) {
    for (std::int32_t c = 0; c < size; ++c) {
      const PointD camera = inverse.Map(c, r);
      const Rgb rgb = One(frame, camera.X, camera.Y);
      const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(size) + static_cast<std::size_t>(c);
      red[at] = rgb[0] / 255.0f;
      green[at] = rgb[1] / 255.0f;
      blue[at] = rgb[2] / 255.0f;
    }
  }
}

}  // namespace pelmorant::Nv12Crop
