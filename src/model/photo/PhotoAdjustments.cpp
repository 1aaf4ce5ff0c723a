#include "model/photo/PhotoAdjustments.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/core/Mutex.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"
#include "platform/core/PixelKernel.h"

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
  double Brightness = 0;      // levels added
  double ContrastFactor = 1;  // the stretch around the middle level
  double Saturation = 1;
  double SharpenAmount = 0;

  explicit AdjustmentPlan(const PhotoAdjustments& adjustments) {
    // An offset of up to 127.5 levels: 1.275 a step, worked as 255 / 200 so that 100 gives exactly
    // 127.5 (1.275 has no exact double, and 100 x 1.275 falls just short of 127.5).
    Brightness = std::clamp(adjustments.Brightness, -100, 100) * 255 / 200.0;
    const std::int32_t contrast = std::clamp(adjustments.Contrast, -100, 100);
    ContrastFactor = contrast < 0 ? contrast / 100.0 + 1 : 1 + 0.03 * contrast;
    Saturation = adjustments.Grayscale ? 0 : std::clamp(adjustments.Saturation, -100, 100) / 100.0 + 1;
    SharpenAmount = std::clamp(adjustments.Sharpen, 0, 100) / 50.0;
  }
};

// BGRA bytes of two pixels, and the same widened to 32-bit lanes.
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));

// Two pixels of one row as {B, G, R, 1} each, or all zero for a fully transparent one.
[[gnu::always_inline]] inline Int8 ShownPair(const std::uint8_t* p) {
  Bytes8 bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const Int8 wide = __builtin_convertvector(bytes, Int8);
  const Int8 colours = {-1, -1, -1, 0, -1, -1, -1, 0}, one = {0, 0, 0, 1, 0, 0, 0, 1};
  const Int8 shown = __builtin_shufflevector(wide, wide, 3, 3, 3, 3, 7, 7, 7, 7) != 0;
  return ((wide & colours) | one) & shown;
}

// For the sharpening of row y: the B, G and R sums and the count of the pixels in each column's
// 3 rows around y (clipped to the picture) that are not fully transparent, four numbers a column,
// with an empty column on either side so that each pixel's 3 x 3 square is three columns' sums.
// Two columns at a time; an odd last one goes through a pair padded with a transparent pixel.
PELMORANT_PIXEL_KERNEL void SharpenColumns(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                                           std::int32_t y, std::vector<std::int32_t>& columns) {
  columns.resize((static_cast<std::size_t>(width) + 2) * 4);
  std::int32_t* sums = columns.data() + 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::uint8_t* first = bgra + static_cast<std::size_t>(std::max(0, y - 1)) * rowBytes;
  const std::int32_t rows = std::min(height - 1, y + 1) - std::max(0, y - 1) + 1;
  std::int32_t x = 0;
  for (; x + 2 <= width; x += 2) {
    const std::uint8_t* p = first + 4 * static_cast<std::size_t>(x);
    Int8 total = ShownPair(p);
    for (std::int32_t row = 1; row < rows; ++row) total += ShownPair(p + row * rowBytes);
    std::memcpy(sums + 4 * x, &total, sizeof total);
  }
  if (x < width) {
    std::uint8_t last[8] = {};
    Int8 total = {};
    for (std::int32_t row = 0; row < rows; ++row) {
      std::memcpy(last, first + row * rowBytes + 4 * static_cast<std::size_t>(x), 4);
      total += ShownPair(last);
    }
    std::memcpy(sums + 4 * x, &total, 4 * sizeof(std::int32_t));
  }
  std::fill_n(columns.data(), 4, 0);
  std::fill_n(sums + 4 * static_cast<std::size_t>(width), 4, 0);
}

// Four doubles in a vector of the compiler's own, built for each instruction set the pixel
// kernels are built for.
typedef double Double4 __attribute__((vector_size(32)));
constexpr int kGroup = 4;

// ToByte of four values, as doubles (see PixelBytes.h).
[[gnu::always_inline]] inline Double4 Rounded(Double4 v) {
  const Double4 zero = {}, top = {255, 255, 255, 255}, shift = {0x1p52, 0x1p52, 0x1p52, 0x1p52};
  v = v > zero ? v : zero;
  v = v < top ? v : top;
  return (v + shift) - shift;
}

// Four pixels adjusted at once, each channel a vector of the four. `columns` holds the
// sharpening sums of each pixel's column and the ones beside it (SharpenColumns), when sharpening.
// The steps and their order are those of one pixel at a time, so the bytes are the same: the
// mean of each 3 x 3 square (whole-number sums, exact in any order) over its count, the push away
// from it, brightness and contrast (each level as a level table would hold it), then the saturation
// around the grey level.
[[gnu::always_inline]] inline void AdjustGroup(const std::uint8_t* in, const std::int32_t* columns,
                                               const AdjustmentPlan& plan, std::uint8_t* out) {
  Double4 v[3];
  for (int c = 0; c < 3; ++c) v[c] = Double4{double(in[c]), double(in[4 + c]), double(in[8 + c]), double(in[12 + c])};
  if (columns != nullptr) {
    Double4 sums[3], counts;
    for (int k = 0; k < kGroup; ++k) {
      const std::int32_t* left = columns + 4 * k;
      const std::uint8_t* self = in + 4 * k;
      const bool hidden = self[3] == 0;  // the pixel itself counts even when fully transparent
      for (int c = 0; c < 3; ++c) sums[c][k] = left[c] + left[4 + c] + left[8 + c] + (hidden ? self[c] : 0);
      counts[k] = left[3] + left[7] + left[11] + (hidden ? 1 : 0);
    }
    for (int c = 0; c < 3; ++c) v[c] += plan.SharpenAmount * (v[c] - sums[c] / counts);
  }
  for (int c = 0; c < 3; ++c) v[c] = Rounded((Rounded(v[c]) - 127.5) * plan.ContrastFactor + 127.5 + plan.Brightness);
  if (plan.Saturation != 1) {
    const Double4 grey = 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
    for (int c = 0; c < 3; ++c) v[c] = (v[c] - grey) * plan.Saturation + grey;
  }
  for (int c = 0; c < 3; ++c) {
    const Double4 rounded = Rounded(v[c]);
    for (int k = 0; k < kGroup; ++k) out[4 * k + c] = static_cast<std::uint8_t>(static_cast<std::int32_t>(rounded[k]));
  }
  for (int k = 0; k < kGroup; ++k) out[4 * k + 3] = in[4 * k + 3];
}

// One row of `width` pixels, four at a time; the last few go through a group padded with copies.
PELMORANT_PIXEL_KERNEL void AdjustRow(const std::uint8_t* in, const std::int32_t* columns, std::int32_t width,
                                      const AdjustmentPlan& plan, std::uint8_t* out) {
  std::int32_t x = 0;
  for (; x + kGroup <= width; x += kGroup) {
    AdjustGroup(in + 4 * x, columns ? columns + 4 * x : nullptr, plan, out + 4 * x);
  }
  if (x == width) return;
  std::uint8_t lastIn[4 * kGroup] = {}, lastOut[4 * kGroup];
  std::int32_t lastColumns[4 * (kGroup + 2)] = {};
  const std::int32_t left = width - x;
  std::memcpy(lastIn, in + 4 * x, 4 * static_cast<std::size_t>(left));
  if (columns) std::memcpy(lastColumns, columns + 4 * x, sizeof(std::int32_t) * 4 * (left + 2));
  for (int k = left + 2; k < kGroup + 2; ++k) lastColumns[4 * k + 3] = 1;  // padding: no division by zero
  AdjustGroup(lastIn, columns ? lastColumns : nullptr, plan, lastOut);
  std::memcpy(out + 4 * x, lastOut, 4 * static_cast<std::size_t>(left));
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
    thread_local std::vector<std::int32_t> columns;
    const bool sharpen = plan.SharpenAmount > 0;
    if (sharpen) SharpenColumns(source, width, height, y, columns);
    AdjustRow(in, sharpen ? columns.data() : nullptr, width, plan, out);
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
