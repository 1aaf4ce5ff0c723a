#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/frames/Nv12View.h"

namespace pelmorant {

// Turns an NV12 camera picture into a face detector's input: the picture shrunk by area
// averaging to fit an inputSize square, placed in its top-left corner (the rest padded with
// black), as planar blue, green, red floats normalised by (value - mean) / std. Taps and row
// buffers are made once; one thread at a time.
class ScrfdInput {
 public:
  ScrfdInput(std::int32_t width, std::int32_t height, std::int32_t inputSize, float mean, float std);

  // Camera pixels to input pixels: inputSize / max(width, height).
  double Scale() const { return scale_; }
  std::int32_t ScaledWidth() const { return scaledWidth_; }
  std::int32_t ScaledHeight() const { return scaledHeight_; }

  // Fills the first 3 x inputSize^2 floats of `tensor` from a width x height frame.
  void Prepare(const Nv12View& frame, std::span<float> tensor);

 private:
  void Letterbox(std::span<float> tensor) const;
  void FilterRows(const Nv12View& frame, std::int32_t row);
  void FilterColumns(float* y, float* u, float* v) const;
  void ToBgr(float* blueY, float* greenU, float* redV) const;

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t inputSize_;
  float mean_;
  float std_;
  double scale_;
  std::int32_t scaledWidth_;
  std::int32_t scaledHeight_;
  std::int32_t rowTapCount_;
  std::vector<std::int32_t> rowIndex_;
  std::vector<float> rowWeight_;
  // Column taps transposed: tap k of output column j at k x scaledWidth + j.
  std::int32_t columnTapCount_;
  std::vector<std::int32_t> columnIndex_;
  std::vector<float> columnWeight_;
  std::vector<float> lumaRow_;
  std::vector<float> chromaRow_;
};

}  // namespace pelmorant
