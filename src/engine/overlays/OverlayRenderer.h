#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/core/Result.h"
#include "model/overlays/Overlay.h"
#include "model/pets/OverlayImage.h"
#include "model/pictures/Resampler.h"

namespace pelmorant {

class Canvas2D;

// The size a text needs, in whole pixels.
struct TextExtent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  friend bool operator==(const TextExtent&, const TextExtent&) = default;
};

// Turns one overlay into premultiplied BGRA pictures at the overlay's size: a text into one
// bitmap (Cairo and Pango), a picture into the frames of a still or animated GIF or WebP (the
// picture codec layer), a pet into the frames of all its clips. Keeps no state; any thread,
// several at once. Failures the user can meet come back as texts that begin "Overlay " + id.
class OverlayRenderer {
 public:
  // A picture overlay's memory budget: 128 MiB.
  static constexpr std::int64_t kImageBudget = std::int64_t{128} * 1024 * 1024;
  // A whole pet's memory budget: 320 MiB.
  static constexpr std::int64_t kPetBudget = std::int64_t{320} * 1024 * 1024;
  // No animation's screen or frame may be wider or higher.
  static constexpr std::int32_t kMaxAnimationSide = 4096;

  // Pets to RenderPet, other pictures to RenderImage, texts to RenderText (one frame, delay 0).
  // Platform failures become "rendering failed: 0x" + the code + the message; a picture too big
  // for memory "the image could not be read: " + the message.
  static Result<OverlayImage> Render(const Overlay& overlay);

  // The text's size on one line (never wrapped), rounded up, plus 4 pixels each way; or
  // "Measuring the text failed: 0x" + the code + the message.
  static Result<TextExtent> Measure(const std::string& text, const std::string& fontFamily, float fontSize);

  // The text drawn in its colour on a transparent bitmap, wrapped at the overlay's width.
  // Throws PlatformError when drawing fails.
  static Result<OverlayBitmap> RenderText(const Overlay& overlay);

  // Every frame of the overlay's picture with its delay; the budget and the 4096-pixel limit are
  // checked before any frame is decoded. Throws PlatformError or PictureError when the file
  // cannot be read or decoded.
  static Result<OverlayImage> RenderImage(const Overlay& overlay, std::int64_t budget);

  // All clips of the pet whose manifest is the overlay's picture (see OverlayImage).
  static Result<OverlayImage> RenderPet(const Overlay& overlay);

  // A straight BGRA picture (rows without gaps) premultiplied and scaled by `scaler`.
  static OverlayBitmap Scale(std::span<const std::uint8_t> straightBgra, Resampler& scaler, std::int32_t width,
                             std::int32_t height, std::int32_t targetWidth, std::int32_t targetHeight);
  // A premultiplied BGRA picture (rows without gaps) scaled by `scaler`, which the caller
  // made for these sizes with the area filter and filtered alpha.
  static OverlayBitmap ScaleBgra(std::span<const std::uint8_t> premultipliedBgra, Resampler& scaler,
                                 std::int32_t width, std::int32_t height, std::int32_t targetWidth,
                                 std::int32_t targetHeight);

  // The canvas's picture as a bitmap of width x height. Throws PlatformError when the canvas
  // holds fewer bytes than that size needs.
  static OverlayBitmap Read(Canvas2D& canvas, std::int32_t width, std::int32_t height);

  // The family a stored font name draws in: the design's default "Segoe UI" is the desktop's
  // UI font here; any other family goes to fontconfig as it is (which picks a similar one
  // where it lacks it).
  static std::string DrawnFamily(const std::string& fontFamily);
};

}  // namespace pelmorant
