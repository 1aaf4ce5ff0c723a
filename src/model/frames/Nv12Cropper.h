#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/frames/BilinearRow.h"

namespace pelmorant {

// Crops a window out of a 1920x1080 NV12 frame and scales it bilinearly (pixel centres
// aligned, edges clamped, weights in 256ths) to a whole frame: each source row is interpolated
// horizontally once, when the first output row needs it, and each output row is blended from
// its two. Keeps its row buffers and tap tables between calls, so a call allocates nothing;
// one thread at a time.
class Nv12Cropper {
 public:
  Nv12Cropper();

  // `crop` must be even and inside the frame; the planes are read at their strides (each at
  // least 1920); `destination` receives a pitch-1920 frame. A crop of the whole frame is a copy.
  void Scale(std::span<const std::uint8_t> luma, int lumaStride, std::span<const std::uint8_t> chroma, int chromaStride,
             const PixelRect& crop, std::span<std::uint8_t> destination);

 private:
  // For each output index: the two source indices and the second one's weight (0..256).
  struct TapTable {
    std::vector<int> First;
    std::vector<int> Second;
    std::vector<int> Weight;
    explicit TapTable(int capacity) : First(capacity), Second(capacity), Weight(capacity) {}
  };

  // The taps of one plane, kept while its crop keeps its size and its left edge.
  struct PlaneTaps {
    TapTable Columns;
    TapTable Rows;
    BilinearRow::Taps Horizontal;
    int Width = 0, Height = 0, Readable = 0;
    PlaneTaps(int columns, int rows);
  };

  static void Taps(int sourceLength, int destinationLength, TapTable& table);

  // Scales one plane whose samples are `sampleBytes` bytes (1 for luma, 2 for U, V pairs).
  void ScalePlane(PlaneTaps& taps, const std::uint8_t* source, int stride, int left, int top, int width, int height,
                  int sampleBytes, int outputWidth, int outputHeight, std::uint8_t* destination);

  // The two source rows interpolated last, by their parity (output rows need two neighbours).
  std::vector<std::uint8_t> rowBuffers_;
  PlaneTaps luma_;
  PlaneTaps chroma_;
};

}  // namespace pelmorant
