#include "model/markup/MarkupPictures.h"

#include <algorithm>
#include <cstring>

#include "model/markup/MarkupWire.h"

namespace pelmorant {

bool MarkupPictures::Due(TimeSpan now) const { return !LastAt || now - *LastAt >= kInterval; }

namespace {

constexpr std::size_t kPicturesCompareBlock = 4'096;

// How many bytes at the front of `a` and `b` (of one length) are known equal: compared in blocks,
// up to the first block that differs.
std::size_t PicturesEqualPrefix(std::span<const std::byte> a, std::span<const std::byte> b) {
  for (std::size_t at = 0; at < a.size(); at += kPicturesCompareBlock) {
    const std::size_t count = std::min(kPicturesCompareBlock, a.size() - at);
    if (std::memcmp(a.data() + at, b.data() + at, count) != 0) return at;
  }
  return a.size();
}

}  // namespace

MarkupPictures::Outcome MarkupPictures::Offer(std::span<const std::byte> pixels, std::int32_t width,
                                              std::int32_t height, TimeSpan now) {
  std::size_t same = 0;
  const Outcome outcome = Judge(pixels, width, height, now, same);
  if (!outcome.Taken) return outcome;
  if (LastPixels.size() != pixels.size()) LastPixels.resize(pixels.size());
  if (same < pixels.size()) std::memcpy(LastPixels.data() + same, pixels.data() + same, pixels.size() - same);
  return outcome;
}

MarkupPictures::Outcome MarkupPictures::OfferKept(std::vector<std::byte>& pixels, std::int32_t width,
                                                  std::int32_t height, TimeSpan now) {
  std::size_t same = 0;
  const Outcome outcome = Judge(pixels, width, height, now, same);
  if (outcome.Taken) LastPixels.swap(pixels);
  return outcome;
}

MarkupPictures::Outcome MarkupPictures::Judge(std::span<const std::byte> pixels, std::int32_t width,
                                              std::int32_t height, TimeSpan now, std::size_t& same) {
  Outcome outcome;
  if (width <= 0 || height <= 0 || !Due(now)) return outcome;
  const bool sizeChanged = width != Width || height != Height;
  const bool sameLength = HasLastPixels && LastPixels.size() == pixels.size();
  // The equal front is already in LastPixels, so comparing and copying read each byte about once.
  same = sameLength ? PicturesEqualPrefix(LastPixels, pixels) : 0;
  if (!Force && !sizeChanged && sameLength && same == pixels.size()) return outcome;
  if (sizeChanged || Force) outcome.Aspect = MarkupWire::Aspect(width, height, Scale);
  HasLastPixels = true;
  Width = width;
  Height = height;
  LastAt = now;
  Force = false;
  outcome.Taken = true;
  return outcome;
}

void MarkupPictures::NotSent() {
  // The buffer is kept for reuse; only its contents no longer count as sent.
  HasLastPixels = false;
  Width = 0;
  Height = 0;
}

MarkupPictures::Size MarkupPictures::TargetSize(std::int32_t width, std::int32_t height) {
  if (width <= kMaxWidth) return {width, height};
  // h x 1280 / w to the nearest integer, halves to even, in 64-bit so tall pictures cannot overflow.
  const std::int64_t numerator = std::int64_t{height} * kMaxWidth;
  std::int64_t quotient = numerator / width;
  const std::int64_t twiceRemainder = 2 * (numerator % width);
  if (twiceRemainder > width || (twiceRemainder == width && quotient % 2 != 0)) ++quotient;
  return {kMaxWidth, static_cast<std::int32_t>(std::max<std::int64_t>(quotient, 1))};
}

}  // namespace pelmorant
