/*
 * Turns NV12 into BGRA through one libswscale context that is kept with the four sizes it was
 * built for; both Convert overloads end here, and a change of any size rebuilds it before the
 * picture is scaled.
 */
#include "platform/ffmpeg/Nv12ToBgra.h"

#include <stdexcept>

namespace pelmorant {

void Nv12ToBgra::Convert(const std::uint8_t* luma, const std::uint8_t* chroma, std::int32_t width, std::int32_t height,
                         std::uint8_t* bgra, std::int32_t bgraWidth, std::int32_t bgraHeight) {
  if (!scaler_ || width != width_ || height != height_ || bgraWidth != bgraWidth_ || bgraHeight != bgraHeight_) {
    // Same size: a plain conversion; scaled: bilinear, which is cheap and smooth enough to watch.
    const int method = width == bgraWidth && height == bgraHeight ? SWS_POINT : SWS_BILINEAR;
    scaler_.reset(sws_getContext(width, height, AV_PIX_FMT_NV12, bgraWidth, bgraHeight, AV_PIX_FMT_BGRA, method,
                                 nullptr, nullptr, nullptr));
    if (!scaler_) throw std::runtime_error("libswscale cannot convert NV12 into BGRA.");
    // Studio range in (0), full range out (1): luma 16 becomes black 0 and 235 becomes white 255.
    // Without this call libswscale would assume its default BT.601 matrix and shift the colours.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    width_ = width;
    height_ = height;
    bgraWidth_ = bgraWidth;
    bgraHeight_ = bgraHeight;
  }
  const std::uint8_t* const planes[] = {luma, chroma};
  const int strides[] = {width, width};
  std::uint8_t* const target[] = {bgra};
  const int targetStrides[] = {bgraWidth * 4};
  sws_scale(scaler_.get(), planes, strides, 0, height, target, targetStrides);
}

}  // namespace pelmorant
