#include "model/frames/Nv12Cropper.h"

#include <algorithm>
#include <cstring>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/BilinearRow.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

Nv12Cropper::PlaneTaps::PlaneTaps(int columns, int rows) : Columns(columns), Rows(rows), Horizontal(kNv12Pitch) {}

Nv12Cropper::Nv12Cropper()
    : rowBuffers_(2 * std::size_t{kNv12Pitch}),
      luma_(kNv12Width, kNv12Height),
      chroma_(kNv12Width / 2, kNv12ChromaHeight) {}

void Nv12Cropper::Taps(int sourceLength, int destinationLength, TapTable& table) {
  const double ratio = static_cast<double>(sourceLength) / static_cast<double>(destinationLength);
  for (int i = 0; i < destinationLength; ++i) {
    const double s = std::clamp(ratio * (i + 0.5) - 0.5, 0.0, static_cast<double>(sourceLength - 1));
    const int first = static_cast<int>(s);
    table.First[i] = first;
    table.Second[i] = std::min(sourceLength - 1, first + 1);
    table.Weight[i] = RoundHalfEvenToInt((s - first) * 256);
  }
}

void Nv12Cropper::ScalePlane(PlaneTaps& taps, const std::uint8_t* source, int stride, int left, int top, int width,
                             int height, int sampleBytes, int outputWidth, int outputHeight,
                             std::uint8_t* destination) {
  // Every plane row holds at least 1920 bytes (the last one no more).
  const int readable = kNv12Pitch - left * sampleBytes;
  if (taps.Width != width || taps.Readable != readable) {
    Taps(width, outputWidth, taps.Columns);
    taps.Horizontal.Prepare(taps.Columns.First.data(), taps.Columns.Second.data(), taps.Columns.Weight.data(),
                            outputWidth, sampleBytes, readable);
    taps.Width = width;
    taps.Readable = readable;
  }
  if (taps.Height != height) {
    Taps(height, outputHeight, taps.Rows);
    taps.Height = height;
  }
  const TapTable& rows = taps.Rows;
  int held[2] = {-1, -1};
  const auto row = [&](int index) {
    std::uint8_t* buffer = rowBuffers_.data() + std::size_t{kNv12Pitch} * std::size_t(index & 1);
    if (held[index & 1] != index) {
      taps.Horizontal.Interpolate(
          source + std::size_t(stride) * std::size_t(top + index) + std::size_t(left) * sampleBytes, buffer);
      held[index & 1] = index;
    }
    return std::span<const std::uint8_t>(buffer, kNv12Pitch);
  };
  for (int i = 0; i < outputHeight; ++i) {
    Nv12Blend::Blend(row(rows.First[i]), row(rows.Second[i]), rows.Weight[i],
                     std::span<std::uint8_t>(destination + std::size_t{kNv12Pitch} * i, kNv12Pitch));
  }
}

void Nv12Cropper::Scale(std::span<const std::uint8_t> luma, int lumaStride, std::span<const std::uint8_t> chroma,
                        int chromaStride, const PixelRect& crop, std::span<std::uint8_t> destination) {
  const bool inside = crop.Width > 0 && crop.Height > 0 && crop.X >= 0 && crop.Y >= 0 &&
                      crop.X <= kNv12Width - crop.Width && crop.Y <= kNv12Height - crop.Height;
  const bool even = crop.X % 2 == 0 && crop.Y % 2 == 0 && crop.Width % 2 == 0 && crop.Height % 2 == 0;
  if (!inside || !even) {
    throw ArgumentOutOfRangeError("crop", "The crop must be even and inside the frame.", crop.ToString());
  }
  if (destination.size() < kNv12FrameBytes)
    throw ArgumentError("The destination is smaller than a frame.", "destination");
  if (lumaStride < kNv12Pitch || chromaStride < kNv12Pitch || luma.size() < Nv12PlaneBytes(lumaStride, kNv12Height) ||
      chroma.size() < Nv12PlaneBytes(chromaStride, kNv12ChromaHeight)) {
    throw ArgumentError("The source is smaller than a frame.");
  }
  if (crop.Width == kNv12Width && crop.Height == kNv12Height) {
    // Every tap of the whole frame is one source sample at weight 0.
    for (int y = 0; y < kNv12Height; ++y) {
      std::memcpy(destination.data() + std::size_t{kNv12Pitch} * y, luma.data() + std::size_t(lumaStride) * y,
                  kNv12Width);
    }
    for (int y = 0; y < kNv12ChromaHeight; ++y) {
      std::memcpy(destination.data() + kNv12LumaBytes + std::size_t{kNv12Pitch} * y,
                  chroma.data() + std::size_t(chromaStride) * y, kNv12Width);
    }
    return;
  }
  ScalePlane(luma_, luma.data(), lumaStride, crop.X, crop.Y, crop.Width, crop.Height, 1, kNv12Width, kNv12Height,
             destination.data());
  ScalePlane(chroma_, chroma.data(), chromaStride, crop.X / 2, crop.Y / 2, crop.Width / 2, crop.Height / 2, 2,
             kNv12Width / 2, kNv12ChromaHeight, destination.data() + kNv12LumaBytes);
}

}  // namespace pelmorant
