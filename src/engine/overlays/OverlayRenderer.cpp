/*
 * Renders texts and pictures into premultiplied BGRA bitmaps, with Render choosing the path by the
 * overlay's kind and file. A text is drawn on a canvas and copied out by Read. A picture is
 * probed, held against the limits, decoded, and passed frame by frame through Scale, which
 * premultiplies before ScaleBgra resizes. The steps below Render may throw platform and picture
 * errors; Render turns these into failed results, so code that calls a step directly has to handle
 * them itself.
 */
#include "engine/overlays/OverlayRenderer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "model/overlays/GifCanvas.h"
#include "model/overlays/OverlayAnimation.h"
#include "model/pets/PetManifest.h"
#include "model/pictures/BgraImage.h"
#include "model/pictures/Premultiply.h"
#include "platform/canvas/Canvas2D.h"
#include "platform/canvas/FontFamilies.h"
#include "platform/core/PlatformError.h"
#include "platform/picture/GifFrames.h"
#include "platform/picture/PictureCodec.h"
#include "platform/picture/PictureError.h"
#include "platform/picture/WebpFrames.h"

namespace pelmorant {
namespace {

constexpr const char* kDesignDefaultFont = "Segoe UI";

// The cast to unsigned makes a negative code print as eight hex digits: -1 gives 0xFFFFFFFF, and 5
// gives 0x00000005.
std::string CodeText(int code, const std::string& message) {
  return fmt::format("0x{:08X} {}", static_cast<std::uint32_t>(code), message);
}

std::string Prefix(const Overlay& overlay) { return "Overlay " + overlay.Id.value_or("") + ": "; }

// Answers the refusal text, or none when both sides fit. The limit itself is allowed: 4096 passes,
// 4097 does not.
std::optional<std::string> AnimationSizeRefusal(const Overlay& overlay, std::int32_t width, std::int32_t height) {
  if (width <= OverlayRenderer::kMaxAnimationSide && height <= OverlayRenderer::kMaxAnimationSide) return std::nullopt;
  return fmt::format("{}this animation is {}x{}; animations can be at most {} pixels each way.", Prefix(overlay), width,
                     height, OverlayRenderer::kMaxAnimationSide);
}

// The frames of an animated GIF, each composed on the logical screen and scaled whole.
void RenderGifFrames(const std::filesystem::path& path, std::int32_t screenWidth, std::int32_t screenHeight,
                     const Overlay& overlay, std::vector<OverlayBitmap>& frames, std::vector<std::int32_t>& delays) {
  const GifFrames gif(path);
  GifCanvas canvas(screenWidth, screenHeight);
  // One scaler serves all frames, because the canvas hands back the whole screen each time,
  // whatever the size of the frame put on it.
  Resampler scaler(screenWidth, screenHeight, overlay.Width, overlay.Height, ResizeFilter::Area, ResizeAlpha::Filtered);
  std::vector<std::uint8_t> bgra;
  for (std::int32_t i = 0; i < gif.FrameCount(); ++i) {
    const GifFrames::Frame info = gif.Info(i);
    gif.Decode(i, bgra);
    // Frames must be applied in file order with none skipped: a GIF frame may cover only part of
    // the screen and builds on what the earlier ones and their disposal left there.
    const auto whole = canvas.Apply(bgra, info.Width, info.Height, info.Left, info.Top, info.Disposal);
    frames.push_back(
        OverlayRenderer::Scale(whole, scaler, screenWidth, screenHeight, overlay.Width, overlay.Height));
    delays.push_back(info.DelayMs);
  }
}

// Every frame of a WebP picture (each already composed on its canvas), scaled.
void RenderWebpFrames(const std::filesystem::path& path, bool animated, const Overlay& overlay,
                      std::vector<OverlayBitmap>& frames, std::vector<std::int32_t>& delays) {
  WebpFrames webp(path);
  Resampler scaler(webp.Width(), webp.Height(), overlay.Width, overlay.Height, ResizeFilter::Area,
                   ResizeAlpha::Filtered);
  std::span<const std::uint8_t> bgra;
  std::int32_t delay = 0;
  while (webp.Next(bgra, delay)) {
    // Scale copies the pixels into a bitmap of its own, so nothing kept in the frames refers to
    // the decoder's span when Next is called again.
    frames.push_back(OverlayRenderer::Scale(bgra, scaler, webp.Width(), webp.Height(), overlay.Width, overlay.Height));
    // A still picture has no frame duration.
    delays.push_back(animated ? delay : 0);
  }
}

}  // namespace

std::string OverlayRenderer::DrawnFamily(const std::string& fontFamily) {
  return fontFamily == kDesignDefaultFont ? std::string(kUiFontFamily) : fontFamily;
}

Result<OverlayImage> OverlayRenderer::Render(const Overlay& overlay) {
  // RenderText, RenderImage and RenderPet are all called inside this block, so what they throw
  // ends here as a text with the overlay's prefix. Exceptions of types not listed below still
  // reach the caller.
  try {
    if (overlay.Kind == OverlayKind::Text) {
      Result<OverlayBitmap> bitmap = RenderText(overlay);
      if (!bitmap.Ok()) return Result<OverlayImage>::Fail(*bitmap.Error());
      return Result<OverlayImage>::Success(OverlayImage::FromFrames({std::move(bitmap).Value()}, {0}));
    }
    if (PetManifest::IsPet(overlay.ImagePath.value_or(""))) return RenderPet(overlay);
    return RenderImage(overlay, kImageBudget);
  } catch (const PlatformError& error) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "rendering failed: " + CodeText(error.Code(), error.what()));
  } catch (const PictureError& error) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "rendering failed: " + CodeText(error.Code(), error.what()));
  } catch (const std::bad_alloc& error) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "the image could not be read: " + error.what());
  } catch (const std::overflow_error& error) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "the image could not be read: " + error.what());
  } catch (const std::length_error& error) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "the image could not be read: " + error.what());
  }
}

Result<TextExtent> OverlayRenderer::Measure(const std::string& text, const std::string& fontFamily, float fontSize) {
  try {
    const TextFormat format(DrawnFamily(fontFamily), fontSize);
    // Nothing is drawn here, so the smallest canvas will do for measuring.
    Canvas2D canvas(1, 1);
    const CanvasSize size = canvas.MeasureText(text, format);
    // Rounding up comes before the margin: a measured width of 101.2 becomes 102, then 106.
    return Result<TextExtent>::Success(TextExtent{static_cast<std::int32_t>(std::ceil(size.Width)) + 4,
                                                  static_cast<std::int32_t>(std::ceil(size.Height)) + 4});
  } catch (const PlatformError& error) {
    return Result<TextExtent>::Fail("Measuring the text failed: " + CodeText(error.Code(), error.what()));
  }
}

Result<OverlayBitmap> OverlayRenderer::RenderText(const Overlay& overlay) {
  std::array<std::uint8_t, 4> argb{};
  if (!Overlay::TryParseColor(overlay.Color, argb)) {
    return Result<OverlayBitmap>::Fail(Prefix(overlay) + "bad colour " + overlay.Color);
  }
  // The parsed bytes have alpha first, while the colour takes it last, each scaled to 0 to 1: 128,
  // 255, 0, 0 becomes full red at an alpha of about 0.5.
  const RgbaColor color{argb[1] / 255.0f, argb[2] / 255.0f, argb[3] / 255.0f, argb[0] / 255.0f};
  const TextFormat format(DrawnFamily(overlay.FontFamily), overlay.FontSize);
  Canvas2D canvas(overlay.Width, overlay.Height);
  canvas.DrawText(overlay.Text.value_or(""), format, color);
  return Result<OverlayBitmap>::Success(Read(canvas, overlay.Width, overlay.Height));
}

Result<OverlayImage> OverlayRenderer::RenderImage(const Overlay& overlay, std::int64_t budget) {
  const std::filesystem::path path = overlay.ImagePath.value_or("");
  std::error_code ignored;
  // An empty path, a missing file and a path that cannot be queried all end in the same text,
  // without an exception.
  if (path.empty() || !std::filesystem::exists(path, ignored)) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + "image not found: " + path.string());
  }
  const PictureInfo info = PictureCodec::Probe(path);
  const bool animatable = info.Format == PictureFormat::Gif || info.Format == PictureFormat::Webp;
  const std::int32_t frameCount = animatable ? info.FrameCount : 1;
  // Judges the frames at the size they are kept in, the overlay's, not the size in the file.
  if (auto refusal = OverlayAnimation::CheckBudget(overlay.Width, overlay.Height, frameCount, budget)) {
    return Result<OverlayImage>::Fail(Prefix(overlay) + *refusal);
  }
  if (frameCount > 1) {
    // The budget does not see the source size, so it is limited here: an animation of 5000x5000
    // shown at 100x100 could pass the budget, yet is refused. Stills are not held to this limit.
    if (auto refusal = AnimationSizeRefusal(overlay, info.Width, info.Height)) return Result<OverlayImage>::Fail(*refusal);
    // The largest frame is tested apart from the screen, since each frame of a GIF is decoded at
    // its own size.
    if (auto refusal = AnimationSizeRefusal(overlay, info.LargestFrameWidth, info.LargestFrameHeight)) {
      return Result<OverlayImage>::Fail(*refusal);
    }
  }

  std::vector<OverlayBitmap> frames;
  std::vector<std::int32_t> delays;
  // A GIF with one frame is decoded as a still below, whereas a WebP goes through its own reader
  // even with one frame.
  if (info.Format == PictureFormat::Gif && frameCount > 1) {
    RenderGifFrames(path, info.Width, info.Height, overlay, frames, delays);
  } else if (info.Format == PictureFormat::Webp) {
    RenderWebpFrames(path, frameCount > 1, overlay, frames, delays);
  } else {
    const StillPicture still = PictureCodec::DecodeStill(path);
    Resampler scaler(still.Width, still.Height, overlay.Width, overlay.Height, ResizeFilter::Area,
                     ResizeAlpha::Filtered);
    frames.push_back(Scale(still.Bgra, scaler, still.Width, still.Height, overlay.Width, overlay.Height));
    delays.push_back(0);
  }
  return Result<OverlayImage>::Success(OverlayImage::FromFrames(std::move(frames), std::move(delays)));
}

OverlayBitmap OverlayRenderer::Scale(std::span<const std::uint8_t> straightBgra, Resampler& scaler, std::int32_t width,
                                     std::int32_t height, std::int32_t targetWidth, std::int32_t targetHeight) {
  // Premultiply works in place and the source is read-only, hence the copy. It has to come before
  // scaling: averaging straight colours would let the hidden colour of transparent pixels bleed
  // into the edges.
  std::vector<std::uint8_t> premultiplied(straightBgra.begin(), straightBgra.end());
  Premultiply(premultiplied);
  return ScaleBgra(premultiplied, scaler, width, height, targetWidth, targetHeight);
}

OverlayBitmap OverlayRenderer::ScaleBgra(std::span<const std::uint8_t> premultipliedBgra, Resampler& scaler,
                                         std::int32_t width, std::int32_t height, std::int32_t targetWidth,
                                         std::int32_t targetHeight) {
  const std::int32_t stride = targetWidth * 4;
  // The stride is widened before the multiplication, so the byte count is not worked out in 32
  // bits. A target of 300x200 has a stride of 1200 and takes 240000 bytes.
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(stride) * targetHeight);
  scaler.Resize(ReadOnlyBgraImage(premultipliedBgra, width, height, width * 4),
                BgraImage(*pixels, targetWidth, targetHeight, stride), PixelRect{0, 0, targetWidth, targetHeight});
  return OverlayBitmap{std::move(pixels), targetWidth, targetHeight, stride};
}

OverlayBitmap OverlayRenderer::Read(Canvas2D& canvas, std::int32_t width, std::int32_t height) {
  const std::span<const std::uint8_t> bytes = canvas.Pixels();
  const std::int32_t stride = canvas.Stride();
  // The last row need not be padded to the full stride: 10x3 pixels with a stride of 64 need 64 *
  // 2 + 40 = 168 bytes, not 192.
  const auto needed = static_cast<std::int64_t>(stride) * (height - 1) + std::int64_t{width} * 4;
  if (stride < width * 4 || static_cast<std::int64_t>(bytes.size()) < needed) {
    throw PlatformError("Read", EINVAL,
                        fmt::format("Unexpected {}x{} bitmap: stride {}, {} bytes", width, height, stride, bytes.size()));
  }
  // Copies whole rows with their padding, but stops where the canvas ends if its last row is
  // short. The bitmap keeps the canvas's stride, so readers must step by that and not by width *
  // 4. Having its own bytes, it can outlive the canvas.
  const std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  auto pixels = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.begin() + length);
  return OverlayBitmap{std::move(pixels), width, height, stride};
}

}  // namespace pelmorant
