#include "model/faces/ScrfdInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/frames/Bt601.h"
#include "model/pictures/Resampler.h"

namespace pelmorant {
namespace {

// max(1, rounded value), halves to even; 2^31 or more saturates.
std::int32_t ScaledSide(double value) {
  const double rounded = RoundHalfEven(value);
  if (rounded >= 2147483647.0) return 2147483647;
  return std::max(1, static_cast<std::int32_t>(rounded));
}

}  // namespace

ScrfdInput::ScrfdInput(std::int32_t width, std::int32_t height, std::int32_t inputSize, float mean, float std)
    : width_(width), height_(height), inputSize_(inputSize), mean_(mean), std_(std) {
  if (inputSize < 32) throw ArgumentOutOfRangeError("inputSize");
  if (!(std > 0)) throw ArgumentOutOfRangeError("std");
  if (width < 1) throw ArgumentOutOfRangeError("width");
  if (height < 1) throw ArgumentOutOfRangeError("height");
  scale_ = static_cast<double>(inputSize) / std::max(width, height);
  scaledWidth_ = ScaledSide(width * scale_);
  scaledHeight_ = ScaledSide(height * scale_);
  const bool shrinking = width >= scaledWidth_ && height >= scaledHeight_;
  const auto rows = Resampler::Taps::Build(scaledHeight_, height, ResizeFilter::Area, shrinking);
  rowTapCount_ = rows.Count;
  rowIndex_ = *rows.Index;
  rowWeight_ = *rows.Weight;
  const auto columns = Resampler::Taps::Build(scaledWidth_, width, ResizeFilter::Area, shrinking);
  columnTapCount_ = columns.Count;
  columnIndex_.resize(columns.Index->size());
  columnWeight_.resize(columns.Weight->size());
  for (std::int32_t j = 0; j < scaledWidth_; ++j) {
    for (std::int32_t k = 0; k < columnTapCount_; ++k) {
      const auto from = static_cast<std::size_t>(j) * columnTapCount_ + k;
      const auto to = static_cast<std::size_t>(k) * scaledWidth_ + j;
      columnIndex_[to] = (*columns.Index)[from];
      columnWeight_[to] = (*columns.Weight)[from];
    }
  }
  lumaRow_.resize(static_cast<std::size_t>(width));
  chromaRow_.resize(static_cast<std::size_t>(width));
}

void ScrfdInput::Prepare(const Nv12View& frame, std::span<float> tensor) {
  if (frame.Width() != width_ || frame.Height() != height_) {
    throw ArgumentError("Expected a " + std::to_string(width_) + "x" + std::to_string(height_) + " frame.", "frame");
  }
  const std::size_t plane = static_cast<std::size_t>(inputSize_) * static_cast<std::size_t>(inputSize_);
  if (tensor.size() < 3 * plane) throw ArgumentError("Tensor needs " + std::to_string(3 * plane) + " floats.", "tensor");
  Letterbox(tensor);
  for (std::int32_t r = 0; r < scaledHeight_; ++r) {
    // The three plane rows first hold the filtered Y, U and V, then blue, green and red.
    float* blue = tensor.data() + static_cast<std::size_t>(r) * inputSize_;
    float* green = blue + plane;
    float* red = green + plane;
    FilterRows(frame, r);
    FilterColumns(blue, green, red);
    ToBgr(blue, green, red);
  }
}

void ScrfdInput::Letterbox(std::span<float> tensor) const {
  const float padding = (0 - mean_) / std_;
  const std::size_t plane = static_cast<std::size_t>(inputSize_) * static_cast<std::size_t>(inputSize_);
  for (int channel = 0; channel < 3; ++channel) {
    float* start = tensor.data() + channel * plane;
    for (std::int32_t r = 0; r < scaledHeight_; ++r) {
      float* row = start + static_cast<std::size_t>(r) * inputSize_;
      std::fill(row + scaledWidth_, row + inputSize_, padding);
    }
    std::fill(start + static_cast<std::size_t>(scaledHeight_) * inputSize_, start + plane, padding);
  }
}

void ScrfdInput::FilterRows(const Nv12View& frame, std::int32_t row) {
  float* __restrict luma = lumaRow_.data();
  float* __restrict chroma = chromaRow_.data();
  for (std::int32_t k = 0; k < rowTapCount_; ++k) {
    const auto tap = static_cast<std::size_t>(row) * rowTapCount_ + k;
    const float w = rowWeight_[tap];
    const std::uint8_t* __restrict y = frame.LumaRow(rowIndex_[tap]);
    const std::uint8_t* __restrict uv = frame.ChromaRow(rowIndex_[tap] / 2);
    if (k == 0) {
      for (std::int32_t x = 0; x < width_; ++x) luma[x] = w * y[x];
      for (std::int32_t x = 0; x < width_; ++x) chroma[x] = w * uv[x];
    } else {
      for (std::int32_t x = 0; x < width_; ++x) luma[x] += w * y[x];
      for (std::int32_t x = 0; x < width_; ++x) chroma[x] += w * uv[x];
    }
  }
}

void ScrfdInput::FilterColumns(float* __restrict y, float* __restrict u, float* __restrict v) const {
  const float* __restrict luma = lumaRow_.data();
  const float* __restrict chroma = chromaRow_.data();
  for (std::int32_t k = 0; k < columnTapCount_; ++k) {
    const std::int32_t* __restrict index = columnIndex_.data() + static_cast<std::size_t>(k) * scaledWidth_;
    const float* __restrict weight = columnWeight_.data() + static_cast<std::size_t>(k) * scaledWidth_;
    for (std::int32_t c = 0; c < scaledWidth_; ++c) {
      const std::int32_t j = index[c];
      const float w = weight[c];
      const float ty = w * luma[j], tu = w * chroma[j & ~1], tv = w * chroma[j | 1];
      if (k == 0) {
        y[c] = ty, u[c] = tu, v[c] = tv;
      } else {
        y[c] += ty, u[c] += tu, v[c] += tv;
      }
    }
  }
}

void ScrfdInput::ToBgr(float* __restrict blueY, float* __restrict greenU, float* __restrict redV) const {
  constexpr float kLuma = Bt601::kLumaToRgb20 / Bt601::kFixed20;
  constexpr float kUBlue = Bt601::kUToBlue20 / Bt601::kFixed20;
  constexpr float kVGreen = Bt601::kVToGreen20 / Bt601::kFixed20;
  constexpr float kUGreen = Bt601::kUToGreen20 / Bt601::kFixed20;
  constexpr float kVRed = Bt601::kVToRed20 / Bt601::kFixed20;
  const float mean = mean_, std = std_;
  const auto normalise = [mean, std](float value) { return (std::clamp(value, 0.0f, 255.0f) - mean) / std; };
  for (std::int32_t c = 0; c < scaledWidth_; ++c) {
    const float y = std::max(blueY[c] - 16.0f, 0.0f) * kLuma;
    const float u = greenU[c] - 128.0f, v = redV[c] - 128.0f;
    const float blue = y + kUBlue * u;
    const float green = y - kVGreen * v - kUGreen * u;
    const float red = y + kVRed * v;
    blueY[c] = normalise(blue);
    greenU[c] = normalise(green);
    redV[c] = normalise(red);
  }
}

}  // namespace pelmorant
