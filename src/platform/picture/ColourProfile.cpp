/*
 * Builds an lcms2 transform from the embedded profile to lcms2's own sRGB profile and runs the
 * pixels through it block by block. The checks all come before the first pixel is written, so an
 * early return leaves the picture untouched.
 */
#include "platform/picture/ColourProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pelmorant::ColourProfile {
namespace {

struct LcmsProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct LcmsTransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

// Pixels converted a block at a time through a scratch block.
constexpr std::size_t kLcmsBlockPixels = 4096;

}  // namespace

void ToSrgb(std::span<const std::uint8_t> icc, std::span<std::uint8_t> bgra) {
  const LcmsProfile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  // The transform reads its input as BGRA, which fits only an RGB profile; a grey or CMYK one is
  // turned away here.
  if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) return;
  const LcmsProfile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return;
  // Without cmsFLAGS_COPY_ALPHA lcms2 would not write the alpha bytes, and the scratch block's
  // zeros would be copied back as alpha.
  const LcmsTransform transform(cmsCreateTransform(source.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
  if (!transform) return;
  std::vector<std::uint8_t> block(kLcmsBlockPixels * 4);
  const std::size_t pixels = bgra.size() / 4;
  for (std::size_t first = 0; first < pixels; first += kLcmsBlockPixels) {
    // The last block may be short: 10000 pixels go as 4096, 4096 and 1808.
    const std::size_t count = std::min(kLcmsBlockPixels, pixels - first);
    std::uint8_t* start = bgra.data() + first * 4;
    cmsDoTransform(transform.get(), start, block.data(), static_cast<cmsUInt32Number>(count));
    std::copy_n(block.data(), count * 4, start);
  }
}

}  // namespace pelmorant::ColourProfile
