#include "model/photo/PhotoAdjustments.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "model/core/Mutex.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {
namespace {

// The last adjustments applied to one source array, and their result.
struct AdjustedEntry {
  std::int32_t SourceWidth = 0;
  std::int32_t SourceHeight = 0;
  PhotoAdjustments Adjustments;
  PhotoPixels Result;
};

// Results by source array, held weakly: a freed array's entry goes at the next access, so a
// result never outlives its source for long, and the owner ordering keeps a new array at a
// freed one's address from finding the old entry.
class AdjustedCache {
 public:
  std::optional<PhotoPixels> Find(const PhotoPixels& picture, const PhotoAdjustments& adjustments) {
    MutexLock lock(mutex_);
    DropExpired();
    const auto found = entries_.find(picture.Bgra());
    if (found == entries_.end()) return std::nullopt;
    const AdjustedEntry& entry = found->second;
    if (entry.SourceWidth != picture.Width() || entry.SourceHeight != picture.Height() ||
        !(entry.Adjustments == adjustments)) {
      return std::nullopt;
    }
    return entry.Result;
  }

  void Store(const PhotoPixels& picture, const PhotoAdjustments& adjustments, const PhotoPixels& result) {
    MutexLock lock(mutex_);
    DropExpired();
    entries_.insert_or_assign(picture.Bgra(), AdjustedEntry{picture.Width(), picture.Height(), adjustments, result});
  }

 private:
  void DropExpired() REQUIRES(mutex_) {
    std::erase_if(entries_, [](const auto& entry) { return entry.first.expired(); });
  }

  Mutex mutex_;
  std::map<std::weak_ptr<const PhotoPixels::Bytes>, AdjustedEntry, std::owner_less<>> entries_ GUARDED_BY(mutex_);
};

AdjustedCache& TheAdjustedCache() {
  static AdjustedCache cache;
  return cache;
}

// What one call applies, worked out once.
struct AdjustmentPlan {
  std::array<std::uint8_t, 256> Levels{};  // brightness and contrast
  double Saturation = 1;
  double SharpenAmount = 0;

  explicit AdjustmentPlan(const PhotoAdjustments& adjustments) {
    // An offset of up to 127.5 levels: 1.275 a step, worked as 255 / 200 so that 100 gives exactly
    // 127.5 (1.275 has no exact double, and 100 x 1.275 falls just short of 127.5).
    const double brightness = std::clamp(adjustments.Brightness, -100, 100) * 255 / 200.0;
    const std::int32_t contrast = std::clamp(adjustments.Contrast, -100, 100);
    const double factor = contrast < 0 ? contrast / 100.0 + 1 : 1 + 0.03 * contrast;
    for (int v = 0; v < 256; ++v) Levels[v] = ToByte((v - 127.5) * factor + 127.5 + brightness);
    Saturation = adjustments.Grayscale ? 0 : std::clamp(adjustments.Saturation, -100, 100) / 100.0 + 1;
    SharpenAmount = std::clamp(adjustments.Sharpen, 0, 100) / 50.0;
  }
};

// The mean B, G and R of the pixel and its neighbours that are not fully transparent, in the
// 3 x 3 square clipped to the picture.
void NeighbourMeans(const std::uint8_t* bgra, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                    double means[3]) {
  const std::uint8_t* self = bgra + (static_cast<std::size_t>(y) * width + x) * 4;
  double sums[3] = {double(self[0]), double(self[1]), double(self[2])};
  int count = 1;
  for (std::int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
    for (std::int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
      if (nx == x && ny == y) continue;
      const std::uint8_t* p = bgra + (static_cast<std::size_t>(ny) * width + nx) * 4;
      if (p[3] == 0) continue;
      sums[0] += p[0];
      sums[1] += p[1];
      sums[2] += p[2];
      ++count;
    }
  }
  for (int c = 0; c < 3; ++c) means[c] = sums[c] / count;
}

}  // namespace

PhotoPixels PhotoAdjustments::Computed(const PhotoPixels& picture, ThreadPool& pool) const {
  const AdjustmentPlan plan(*this);
  const std::int32_t width = picture.Width(), height = picture.Height();
  const std::uint8_t* source = picture.Bgra()->data();
  // Every byte is written below, so a recycled array needs no clearing.
  const std::shared_ptr<PhotoPixels::Bytes> result = RecycledBytes::Take(picture.Bgra()->size());
  std::uint8_t* target = result->data();
  ParallelRows(pool, height, [&](std::int32_t y) {
    const std::size_t rowStart = static_cast<std::size_t>(y) * width * 4;
    const std::uint8_t* in = source + rowStart;
    std::uint8_t* out = target + rowStart;
    for (std::int32_t x = 0; x < width; ++x, in += 4, out += 4) {
      double v[3] = {double(in[0]), double(in[1]), double(in[2])};
      if (plan.SharpenAmount > 0) {
        double means[3];
        NeighbourMeans(source, width, height, x, y, means);
        for (int c = 0; c < 3; ++c) v[c] += plan.SharpenAmount * (v[c] - means[c]);
      }
      for (double& channel : v) channel = plan.Levels[ToByte(channel)];
      if (plan.Saturation != 1) {
        const double grey = 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
        for (double& channel : v) channel = (channel - grey) * plan.Saturation + grey;
      }
      out[0] = ToByte(v[0]);
      out[1] = ToByte(v[1]);
      out[2] = ToByte(v[2]);
      out[3] = in[3];
    }
  });
  return PhotoPixels(result, width, height);
}

PhotoPixels PhotoAdjustments::Apply(const PhotoPixels& picture, ThreadPool& pool) const {
  if (IsNeutral()) return picture;
  AdjustedCache& cache = TheAdjustedCache();
  if (std::optional<PhotoPixels> cached = cache.Find(picture, *this)) return *cached;
  PhotoPixels result = Computed(picture, pool);
  cache.Store(picture, *this, result);
  return result;
}

}  // namespace pelmorant
