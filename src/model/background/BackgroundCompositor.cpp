/*
 * Builds the segmentation model's input from a frame, keeps the mask that comes back, and mixes
 * the frame over a given or blurred background through it. The blur is made on planes a sixth of
 * the size, and both blur and mask are enlarged in two steps: horizontally for the whole plane,
 * then vertically as each output row is made. UpdateMask marks the enlarged mask as stale, and the
 * next mix rebuilds it. Until a first mask arrives, or after ForgetMask, composing gives the
 * background alone. The working buffers are shared between calls, so calls must not overlap.
 */
#include "model/background/BackgroundCompositor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "model/background/SmallBlur.h"
#include "model/core/ArgumentError.h"
#include "model/frames/Bt601.h"
#include "model/frames/Nv12Blend.h"
#include "model/frames/Nv12Frame.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant {
namespace {

// The small planes are 320x180 luma bytes and 160x90 chroma pairs. Chroma has half the resolution
// of luma, so half the blur radius covers the same part of the picture.
constexpr std::int32_t kShrink = 6;
constexpr std::int32_t kSmallWidth = kNv12Width / kShrink;
constexpr std::int32_t kSmallHeight = kNv12Height / kShrink;
constexpr std::int32_t kSmallChromaPairs = kSmallWidth / 2;
constexpr std::int32_t kSmallChromaRows = kSmallHeight / 2;
constexpr std::int32_t kLumaBlurRadius = 4;
constexpr std::int32_t kChromaBlurRadius = 2;

void ValidateFrame(const Nv12View& frame) {
  if (frame.Width() != kNv12Width || frame.Height() != kNv12Height) {
    throw ArgumentError("Background effects need a " + std::to_string(kNv12Width) + "x" + std::to_string(kNv12Height) +
                            " frame, got " + std::to_string(frame.Width()) + "x" + std::to_string(frame.Height()) + ".",
                        "frame");
  }
}

// A longer buffer is accepted; what lies past the frame's bytes is left alone.
void ValidateBuffer(std::size_t length, const char* name) {
  if (length < kNv12FrameBytes) {
    throw ArgumentError(std::string(name) + " must hold a " + std::to_string(kNv12FrameBytes) + "-byte frame.", name);
  }
}

void ValidateStrength(std::int32_t strength) {
  if (strength < 0 || strength > 100) throw ArgumentOutOfRangeError("strength");
}

// The blurred frame's share of the background at `strength`, in 256ths.
std::int32_t BlurWeight(std::int32_t strength) { return (strength * 256 + 50) / 100; }

// ((256 - w) a + w b + 128) >> 8 as (256 a + w (b - a) + 128) >> 8: the sum lies in 0..65,408,
// so wrapping 16-bit arithmetic gives it exactly with one multiply, and the loops that use it
// vectorise in 16-bit lanes.
inline std::uint16_t Lerp(std::uint16_t a, std::uint16_t b, std::uint16_t w) {
  // A negative b - a wraps, and the final sum wraps back: a = 200, b = 100, w = 64 give -6,400 +
  // 51,200 + 128 = 44,928, and shifted right by 8 that is 175.
  const auto step = static_cast<std::uint16_t>(w * static_cast<std::uint16_t>(b - a));
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(step + (a << 8) + 128) >> 8);
}

// The frame over the background through mask byte m, c = m + (m >> 7) in 256ths: with the mask
// between its two enlarged rows, Output = (c x frame + (256 - c) x background + 128) >> 8.
inline std::uint8_t Mix(std::uint8_t frame, std::uint16_t background, std::uint8_t maskUpper, std::uint8_t maskLower,
                        std::uint16_t maskWeight) {
  const std::uint16_t m = Lerp(maskUpper, maskLower, maskWeight);
  // Adding m >> 7 turns 255 into 256, so a full mask gives exactly the frame, while 0 stays 0 and
  // gives exactly the background.
  return static_cast<std::uint8_t>(Lerp(background, frame, static_cast<std::uint16_t>(m + (m >> 7))));
}

// With __restrict the compiler may assume that the output row overlaps none of the rows read, so
// callers must keep the output buffer apart from them.
PELMORANT_PIXEL_KERNEL void MixRow(const std::uint8_t* __restrict frame, const std::uint8_t* __restrict background,
                                   const std::uint8_t* __restrict maskUpper, const std::uint8_t* __restrict maskLower,
                                   int maskWeight, std::uint8_t* __restrict output, int count) {
  const auto w = static_cast<std::uint16_t>(maskWeight);
  for (int i = 0; i < count; ++i) output[i] = Mix(frame[i], background[i], maskUpper[i], maskLower[i], w);
}

// The same over the background between two enlarged rows of the blur, OverFrame mixed with the
// frame by `strengthWeight` in 256ths (without, the blur alone).
template <bool OverFrame>
PELMORANT_PIXEL_KERNEL void MixBlurredRow(const std::uint8_t* __restrict frame,
                                          const std::uint8_t* __restrict blurUpper,
                                          const std::uint8_t* __restrict blurLower, int blurWeight, int strengthWeight,
                                          const std::uint8_t* __restrict maskUpper,
                                          const std::uint8_t* __restrict maskLower, int maskWeight,
                                          std::uint8_t* __restrict output, int count) {
  const auto wb = static_cast<std::uint16_t>(blurWeight), ws = static_cast<std::uint16_t>(strengthWeight),
             wm = static_cast<std::uint16_t>(maskWeight);
  for (int i = 0; i < count; ++i) {
    std::uint16_t background = Lerp(blurUpper[i], blurLower[i], wb);
    // The choice is made at compile time, which keeps a branch out of the pixel loop.
    if constexpr (OverFrame) background = Lerp(frame[i], background, ws);
    output[i] = Mix(frame[i], background, maskUpper[i], maskLower[i], wm);
  }
}

// Sampling positions of `count` outputs over `sourceCount` inputs, in single precision.
template <typename Tap>
std::vector<Tap> SampleTaps(std::int32_t count, std::int32_t sourceCount) {
  std::vector<Tap> taps;
  taps.reserve(static_cast<std::size_t>(count));
  const auto last = static_cast<float>(sourceCount - 1);
  for (std::int32_t i = 0; i < count; ++i) {
    // Pixel centres are lined up, hence the two halves. For 160 rows over 1080, row 0 lies at 0.5
    // x 6.75 - 0.5 = 2.875, so it reads rows 2 and 3 with fraction 0.875. The clamp holds
    // positions inside the source, where an enlargement would otherwise start below 0.
    const float position =
        std::clamp((static_cast<float>(i) + 0.5f) * static_cast<float>(sourceCount) / static_cast<float>(count) - 0.5f,
                   0.0f, last);
    // The position is not negative, so cutting off the fraction rounds down.
    const auto first = static_cast<std::int32_t>(position);
    taps.push_back({first, std::min(first + 1, sourceCount - 1), position - static_cast<float>(first)});
  }
  return taps;
}

// The frame samples one row of the model input reads, gathered so that its arithmetic vectorises.
struct InputRowSamples {
  std::array<std::uint8_t, BackgroundCompositor::kMaskWidth> UpperFirst, UpperSecond, LowerFirst, LowerSecond, U, V;
  std::array<float, BackgroundCompositor::kMaskWidth> Fraction;
};

// One row of the model input: luma interpolated between the two columns and the two rows of each
// sample, the chroma pair of its first column, converted to R, G, B in -1..1.
PELMORANT_PIXEL_KERNEL void ModelInputRow(const InputRowSamples& samples, float rowFraction, float* __restrict red,
                                          float* __restrict green, float* __restrict blue) {
  for (std::int32_t j = 0; j < BackgroundCompositor::kMaskWidth; ++j) {
    const float fraction = samples.Fraction[j];
    const float top = samples.UpperFirst[j] + (samples.UpperSecond[j] - samples.UpperFirst[j]) * fraction;
    const float bottom = samples.LowerFirst[j] + (samples.LowerSecond[j] - samples.LowerFirst[j]) * fraction;
    const auto y = static_cast<std::int32_t>((bottom - top) * rowFraction + top + 0.5f);
    const int luma = Bt601::ScaledLuma20(y);
    // Dividing by 127.5 and taking away 1 maps 0 to -1 and 255 to 1.
    red[j] = static_cast<float>(Bt601::Red20(luma, samples.V[j])) / 127.5f - 1;
    green[j] = static_cast<float>(Bt601::Green20(luma, samples.U[j], samples.V[j])) / 127.5f - 1;
    blue[j] = static_cast<float>(Bt601::Blue20(luma, samples.U[j])) / 127.5f - 1;
  }
}

}  // namespace

// Both mask upscalers start from the same 256x160 mask, but the chroma one works on byte pairs,
// because an NV12 chroma row holds U and V in turn and both need the same mask value. The one
// scratch plane has the size of the small luma plane and serves the luma and chroma blurs in turn.
BackgroundCompositor::BackgroundCompositor()
    : inputRows_(SampleTaps<SampleTap>(kMaskHeight, kNv12Height)),
      inputColumns_(SampleTaps<SampleTap>(kMaskWidth, kNv12Width)),
      mask_(kMaskValues),
      maskBytes_(kMaskValues),
      chromaMaskBytes_(2 * kMaskValues),
      smallLuma_(std::size_t{kSmallWidth} * kSmallHeight),
      smallChroma_(std::size_t{2} * kSmallChromaPairs * kSmallChromaRows),
      scratch_(std::size_t{kSmallWidth} * kSmallHeight),
      maskLuma_(kMaskWidth, kMaskHeight, 1, kNv12Width, kNv12Height),
      maskChroma_(kMaskWidth, kMaskHeight, 2, kNv12Width / 2, kNv12ChromaHeight),
      blurLuma_(kSmallWidth, kSmallHeight, 1, kNv12Width, kNv12Height),
      blurChroma_(kSmallChromaPairs, kSmallChromaRows, 2, kNv12Width / 2, kNv12ChromaHeight) {}

void BackgroundCompositor::ModelInput(const Nv12View& frame, std::span<float> input) const {
  ValidateFrame(frame);
  if (input.size() != kModelInputValues) {
    throw ArgumentError("The model input must be " + std::to_string(kModelInputValues) + " floats.", "input");
  }
  // The three colour planes follow one another, 40,960 floats each.
  float* red = input.data();
  float* green = red + kMaskValues;
  float* blue = green + kMaskValues;
  InputRowSamples samples;
  for (std::int32_t j = 0; j < kMaskWidth; ++j)
    samples.Fraction[j] = inputColumns_[static_cast<std::size_t>(j)].Fraction;
  for (std::int32_t i = 0; i < kMaskHeight; ++i) {
    const SampleTap& row = inputRows_[static_cast<std::size_t>(i)];
    const std::uint8_t* upper = frame.LumaRow(row.First);
    const std::uint8_t* lower = frame.LumaRow(row.Second);
    // One chroma row serves two luma rows, so the row number is halved.
    const std::uint8_t* chroma = frame.ChromaRow(row.First / 2);
    for (std::int32_t j = 0; j < kMaskWidth; ++j) {
      const SampleTap& column = inputColumns_[static_cast<std::size_t>(j)];
      samples.UpperFirst[j] = upper[column.First];
      samples.UpperSecond[j] = upper[column.Second];
      samples.LowerFirst[j] = lower[column.First];
      samples.LowerSecond[j] = lower[column.Second];
      // Clearing the lowest bit finds the U byte of the pair that covers this column, with V right
      // after it: column 3 reads U at 2 and V at 3.
      samples.U[j] = chroma[column.First & ~1];
      samples.V[j] = chroma[(column.First & ~1) + 1];
    }
    const std::size_t at = std::size_t{kMaskWidth} * static_cast<std::size_t>(i);
    ModelInputRow(samples, row.Fraction, red + at, green + at, blue + at);
  }
}

void BackgroundCompositor::UpdateMask(std::span<const float> alpha) {
  if (alpha.size() != kMaskValues) {
    throw ArgumentError("The mask must be " + std::to_string(kMaskWidth) + "x" + std::to_string(kMaskHeight) + ".",
                        "alpha");
  }
  for (std::size_t i = 0; i < kMaskValues; ++i) {
    // NaN fails both comparisons and counts as 0.
    const float value = alpha[i] > 0 ? std::min(alpha[i], 1.0f) : 0.0f;
    // Moving half way damps flicker between masks: a value that jumps from 0 to 1 goes through
    // 0.5, 0.75 and 0.875. The first mask is taken whole, as there is nothing to smooth against.
    mask_[i] = hasMask_ ? mask_[i] + (value - mask_[i]) * 0.5f : value;
  }
  hasMask_ = true;
  // Without this PrepareMask would go on using the enlargement of the previous mask.
  maskEnlarged_ = false;
}

void BackgroundCompositor::ForgetMask() {
  std::fill(mask_.begin(), mask_.end(), 0.0f);
  // The next UpdateMask then takes its mask whole instead of mixing it with the forgotten one.
  hasMask_ = false;
  maskEnlarged_ = false;
}

void BackgroundCompositor::Blur(const Nv12View& frame, std::span<std::uint8_t> background, std::int32_t strength) {
  ValidateFrame(frame);
  ValidateBuffer(background.size(), "background");
  ValidateStrength(strength);
  // Rows of the compact frame lie one pitch apart, and the chroma plane begins right after the
  // luma bytes.
  const auto lumaRow = [&](std::int32_t y) { return background.subspan(std::size_t{kNv12Pitch} * y, kNv12Width); };
  const auto chromaRow = [&](std::int32_t y) {
    return background.subspan(kNv12LumaBytes + std::size_t{kNv12Pitch} * y, kNv12Width);
  };
  // Nothing of the blur would show at strength 0, so the rows are copied and the blur work is
  // skipped. Copying by row lets the frame have a stride of its own.
  if (strength == 0) {
    for (std::int32_t y = 0; y < kNv12Height; ++y) std::memcpy(lumaRow(y).data(), frame.LumaRow(y), kNv12Width);
    for (std::int32_t y = 0; y < kNv12ChromaHeight; ++y) {
      std::memcpy(chromaRow(y).data(), frame.ChromaRow(y), kNv12Width);
    }
    return;
  }
  PrepareBlur(frame);
  // Strength 50 gives 128 and strength 100 gives 256, the blur alone.
  const std::int32_t weight = BlurWeight(strength);
  for (std::int32_t y = 0; y < kNv12Height; ++y) BlurredRow(blurLuma_, y, frame.LumaRow(y), weight, lumaRow(y));
  for (std::int32_t y = 0; y < kNv12ChromaHeight; ++y) {
    BlurredRow(blurChroma_, y, frame.ChromaRow(y), weight, chromaRow(y));
  }
}

// Leaves the blurred planes inside blurLuma_ and blurChroma_, where Row and RowsOf read them, so
// it must run before any blurred row of this frame is made.
void BackgroundCompositor::PrepareBlur(const Nv12View& frame) {
  SmallBlur::Shrink(frame.LumaRow(0), frame.LumaStride(), 1, kShrink, smallLuma_.data(), kSmallWidth, kSmallHeight);
  SmallBlur::Shrink(frame.ChromaRow(0), frame.ChromaStride(), 2, kShrink, smallChroma_.data(), kSmallChromaPairs,
                    kSmallChromaRows);
  // A second box pass makes near pixels count more than far ones, which gives a softer falloff
  // than the flat weights of a single box.
  for (int pass = 0; pass < 2; ++pass) {
    SmallBlur::BoxBlur(smallLuma_.data(), kSmallWidth, kSmallHeight, 1, kLumaBlurRadius, scratch_.data());
    SmallBlur::BoxBlur(smallChroma_.data(), kSmallChromaPairs, kSmallChromaRows, 2, kChromaBlurRadius, scratch_.data());
  }
  blurLuma_.Enlarge(smallLuma_);
  blurChroma_.Enlarge(smallChroma_);
}

void BackgroundCompositor::BlurredRow(const Upscaler& upscaler, std::int32_t y, const std::uint8_t* frameRow,
                                      std::int32_t weight, std::span<std::uint8_t> row) {
  // The row first receives the pure blur and is then blended in place with the frame. At weight
  // 256 the frame has no share, and the blend is left out.
  upscaler.Row(y, row);
  if (weight < 256) Nv12Blend::Blend(std::span<const std::uint8_t>(frameRow, row.size()), row, weight, row);
}

void BackgroundCompositor::PrepareMask() {
  // Frames that come between two mask updates reuse the enlarged mask.
  if (maskEnlarged_) return;
  for (std::size_t i = 0; i < kMaskValues; ++i) {
    // UpdateMask keeps values within 0..1, so the rounded result fits a byte: 0.5 becomes 128.
    const auto m = static_cast<std::uint8_t>(static_cast<std::int32_t>(255 * mask_[i] + 0.5f));
    maskBytes_[i] = m;
    chromaMaskBytes_[2 * i] = chromaMaskBytes_[2 * i + 1] = m;
  }
  maskLuma_.Enlarge(maskBytes_);
  maskChroma_.Enlarge(chromaMaskBytes_);
  maskEnlarged_ = true;
}

template <typename Mix>
void BackgroundCompositor::MixRows(const Nv12View& frame, std::span<std::uint8_t> output, const Mix& mix) {
  // Must come before the RowsOf calls below, which point into the enlarged mask.
  PrepareMask();
  // The enlarged mask is made a row at a time, in the row it mixes.
  for (std::int32_t y = 0; y < kNv12Height; ++y) {
    mix(false, y, frame.LumaRow(y), maskLuma_.RowsOf(y), output.data() + std::size_t{kNv12Pitch} * y);
  }
  for (std::int32_t y = 0; y < kNv12ChromaHeight; ++y) {
    mix(true, y, frame.ChromaRow(y), maskChroma_.RowsOf(y),
        output.data() + kNv12LumaBytes + std::size_t{kNv12Pitch} * y);
  }
}

void BackgroundCompositor::Compose(const Nv12View& frame, std::span<const std::uint8_t> background,
                                   std::span<std::uint8_t> output) {
  ValidateFrame(frame);
  ValidateBuffer(background.size(), "background");
  ValidateBuffer(output.size(), "output");
  // With no mask there is no person to draw, so the background is the result. memmove allows the
  // background and output to be the same buffer here.
  if (!hasMask_) {
    std::memmove(output.data(), background.data(), kNv12FrameBytes);
    return;
  }
  MixRows(frame, output,
          [&](bool chroma, std::int32_t y, const std::uint8_t* frameRow, Upscaler::SourceRows mask, std::uint8_t* row) {
            const std::uint8_t* backgroundRow =
                background.data() + (chroma ? kNv12LumaBytes : 0) + std::size_t{kNv12Pitch} * y;
            MixRow(frameRow, backgroundRow, mask.Upper, mask.Lower, mask.Weight, row, kNv12Width);
          });
}

// Gets by without a background frame: the blur and the mask both wait as horizontally enlarged
// rows, and one pass over each output row interpolates them vertically, mixes in the frame by
// strength and applies the mask.
void BackgroundCompositor::ComposeBlurred(const Nv12View& frame, std::int32_t strength,
                                          std::span<std::uint8_t> output) {
  ValidateFrame(frame);
  ValidateBuffer(output.size(), "output");
  ValidateStrength(strength);
  // At strength 0 the background is the frame, and a frame mixed over itself is the frame.
  if (!hasMask_ || strength == 0) {
    // Without a mask the blurred background is the whole result, so it goes straight into the
    // output.
    Blur(frame, output, strength);
    return;
  }
  PrepareBlur(frame);
  const std::int32_t weight = BlurWeight(strength);
  MixRows(frame, output,
          [&](bool chroma, std::int32_t y, const std::uint8_t* frameRow, Upscaler::SourceRows mask, std::uint8_t* row) {
            const Upscaler::SourceRows blur = (chroma ? blurChroma_ : blurLuma_).RowsOf(y);
            // Picked once a row; at full strength the variant without the frame saves one
            // interpolation per byte.
            const auto mix = weight < 256 ? MixBlurredRow<true> : MixBlurredRow<false>;
            mix(frameRow, blur.Upper, blur.Lower, blur.Weight, weight, mask.Upper, mask.Lower, mask.Weight, row,
                kNv12Width);
          });
}

}  // namespace pelmorant
