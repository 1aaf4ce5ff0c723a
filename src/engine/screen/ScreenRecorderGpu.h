#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/core/PixelSize.h"
#include "model/frames/Nv12Image.h"
#include "model/pictures/Resampler.h"
#include "platform/screen/CaptureItem.h"

namespace pelmorant {

// The recorder's picture stage on the processor: each capture is cropped, scaled when the sizes
// differ and converted to BT.709 NV12 of the output size, letterboxed on video black, into a
// spare picture; publishing swaps it with the latest one. Encoder pictures are pooled and free
// again when only the pool holds them.
//
// Draw runs on the capture thread; Publish and CopyLatest under the owner's gate lock.
class ScreenRecorderGpu {
 public:
  explicit ScreenRecorderGpu(PixelSize output);

  PixelSize Output() const { return output_; }

  // Converts the `source` part of `frame` into `destination` of the spare picture.
  void Draw(const CaptureFrame& frame, PixelRect source, PixelRect destination);
  // Makes the last drawn picture the latest.
  void Publish();
  // A pooled encoder picture holding a copy of the latest picture.
  std::shared_ptr<const Nv12Image> CopyLatest();
  // The number of pooled encoder pictures.
  int TexturesAllocated() const;

 private:
  void FillBands(PixelRect destination);

  PixelSize output_;
  std::unique_ptr<Nv12Image> latest_;
  std::unique_ptr<Nv12Image> spare_;
  std::optional<PixelRect> spareDestination_;
  std::optional<PixelRect> latestDestination_;
  std::vector<std::uint8_t> cropped_;
  std::vector<std::uint8_t> scaled_;
  std::unique_ptr<Resampler> resampler_;
  PixelSize resamplerSource_;
  PixelSize resamplerDestination_;
  mutable std::mutex poolMutex_;
  std::vector<std::shared_ptr<Nv12Image>> pool_;
};

}  // namespace pelmorant
