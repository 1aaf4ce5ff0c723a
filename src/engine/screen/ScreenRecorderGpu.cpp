/*
 * Turns BGRA captures into black-banded NV12 pictures of one fixed output size, working in
 * ordinary memory. Draw converts a capture into the spare picture, Publish swaps that with the
 * latest one, and CopyLatest hands out a copy from a pool of reusable images. A drawn picture
 * therefore stays invisible to CopyLatest until Publish runs.
 */
#include "engine/screen/ScreenRecorderGpu.h"

#include <algorithm>
#include <cstring>

#include "model/frames/BgraToNv12Rows.h"

namespace pelmorant {
namespace {

constexpr std::uint8_t kVideoBlackLuma = 16;
constexpr std::uint8_t kVideoBlackChroma = 128;

void FillBlack(Nv12Image& image) {
  std::ranges::fill(image.Luma(), kVideoBlackLuma);
  std::ranges::fill(image.Chroma(), kVideoBlackChroma);
}

}  // namespace

ScreenRecorderGpu::ScreenRecorderGpu(PixelSize output)
    : output_(output),
      latest_(std::make_unique<Nv12Image>(output.Width, output.Height)),
      spare_(std::make_unique<Nv12Image>(output.Width, output.Height)) {
  FillBlack(*latest_);
  FillBlack(*spare_);
}

// Each of the two pictures remembers its own destination, so after a move both get repainted, each
// on its next Draw.
void ScreenRecorderGpu::FillBands(PixelRect destination) {
  // The bands stay black while the picture keeps its place; only a new place repaints them.
  if (spareDestination_ == destination) return;
  FillBlack(*spare_);
  spareDestination_ = destination;
}

void ScreenRecorderGpu::Draw(const CaptureFrame& frame, PixelRect source, PixelRect destination) {
  // NV12 shares one chroma pair between 2x2 pixels, so odd sizes round down: 641x361 becomes
  // 640x360.
  const int width = destination.Width & ~1;
  const int height = destination.Height & ~1;
  if (width <= 0 || height <= 0) return;
  FillBands(destination);
  const std::size_t frameStride = 4 * std::size_t(frame.Size.Width);
  const std::uint8_t* pixels = frame.Bgra.data() + std::size_t(source.Y) * frameStride + 4 * std::size_t(source.X);
  std::size_t stride = frameStride;
  // At equal sizes the rows are converted straight from the capture. A 641-wide source for a
  // 641-wide destination still goes through the resampler, because width is then 640.
  if (source.Width != width || source.Height != height) {
    const PixelSize from{source.Width, source.Height};
    const PixelSize to{width, height};
    if (!resampler_ || resamplerSource_ != from || resamplerDestination_ != to) {
      resampler_ = std::make_unique<Resampler>(from.Width, from.Height, to.Width, to.Height, ResizeFilter::Linear);
      resamplerSource_ = from;
      resamplerDestination_ = to;
    }
    // Packs the source rows without gaps, matching the stride of 4 * source.Width given to the
    // resampler.
    cropped_.resize(4 * std::size_t(source.Width) * std::size_t(source.Height));
    for (int y = 0; y < source.Height; ++y) {
      std::memcpy(cropped_.data() + 4 * std::size_t(source.Width) * std::size_t(y),
                  pixels + frameStride * std::size_t(y), 4 * std::size_t(source.Width));
    }
    scaled_.resize(4 * std::size_t(width) * std::size_t(height));
    resampler_->Resize(ReadOnlyBgraImage(cropped_, source.Width, source.Height, 4 * source.Width),
                       BgraImage(scaled_, width, height, 4 * width), PixelRect{0, 0, width, height});
    pixels = scaled_.data();
    stride = 4 * std::size_t(width);
  }
  const std::size_t outputWidth = std::size_t(output_.Width);
  std::uint8_t* luma = spare_->Luma().data();
  std::uint8_t* chroma = spare_->Chroma().data();
  using BgraToNv12Rows::ColourSpace;
  for (int y = 0; y < height; y += 2) {
    const std::uint8_t* top = pixels + stride * std::size_t(y);
    const std::size_t row = std::size_t(destination.Y + y);
    BgraToNv12Rows::Luma(top, luma + row * outputWidth + std::size_t(destination.X), width, ColourSpace::Bt709);
    BgraToNv12Rows::Luma(top + stride, luma + (row + 1) * outputWidth + std::size_t(destination.X), width,
                         ColourSpace::Bt709);
    // Two luma rows share one chroma row, so output rows 10 and 11 use chroma row 5. A chroma pair
    // takes two bytes, which makes the byte offset equal destination.X; this needs an even X.
    BgraToNv12Rows::Chroma(top, top + stride, chroma + (row / 2) * outputWidth + std::size_t(destination.X), width / 2,
                           ColourSpace::Bt709);
  }
}

void ScreenRecorderGpu::Publish() {
  std::swap(latest_, spare_);
  // The destinations travel with their pictures; otherwise FillBands would compare against the
  // wrong one and leave old pixels in the bands.
  std::swap(latestDestination_, spareDestination_);
}

std::shared_ptr<const Nv12Image> ScreenRecorderGpu::CopyLatest() {
  std::shared_ptr<Nv12Image> free;
  {
    std::lock_guard lock(poolMutex_);
    // A use count of 1 means only the pool still holds the image, so no earlier caller can see it
    // being overwritten.
    const auto found = std::ranges::find_if(pool_, [](const auto& image) { return image.use_count() == 1; });
    if (found != pool_.end()) {
      free = *found;
    } else {
      free = pool_.emplace_back(std::make_shared<Nv12Image>(output_.Width, output_.Height));
    }
  }
  std::ranges::copy(latest_->Bytes(), free->Bytes().begin());
  return free;
}

int ScreenRecorderGpu::TexturesAllocated() const {
  std::lock_guard lock(poolMutex_);
  return int(pool_.size());
}

}  // namespace pelmorant
