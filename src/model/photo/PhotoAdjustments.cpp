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

// Eight pixels' BGRA words and the same as whole numbers: vectors of the compiler's own, built
// for each instruction set the pixel kernels are built for.
typedef std::uint32_t AdjustWords __attribute__((vector_size(32)));
typedef std::int32_t AdjustInts __attribute__((vector_size(32)));
constexpr std::int32_t kAdjustLanes = 8;

// The eight lanes in doubles take kParts vectors of kWide, as wide as the instruction set's
// vector registers: two of four, or one of eight.
template <int kWide>
struct AdjustDoubles;
template <>
struct AdjustDoubles<4> {
  typedef std::int32_t Ints __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(32)));
};
template <>
struct AdjustDoubles<8> {
  typedef AdjustInts Ints;
  typedef double Doubles __attribute__((vector_size(64)));
};

[[gnu::always_inline]] inline AdjustWords LoadAdjustWords(const std::uint8_t* p) {
  AdjustWords words;
  std::memcpy(&words, p, sizeof words);
  return words;
}

[[gnu::always_inline]] inline AdjustInts LoadAdjustInts(const std::int32_t* p) {
  AdjustInts ints;
  std::memcpy(&ints, p, sizeof ints);
  return ints;
}

// Channel c (0 B, 1 G, 2 R, 3 A) of each pixel.
[[gnu::always_inline]] inline AdjustInts AdjustChannel(AdjustWords words, int c) {
  return AdjustInts((words >> (8 * c)) & 0xff);
}

// The length of each plane of a row's sharpening sums (SumSharpenColumns): whole groups of lanes
// and an empty column on either side.
std::size_t SharpenStride(std::int32_t width) {
  return (static_cast<std::size_t>(width) + kAdjustLanes - 1) / kAdjustLanes * kAdjustLanes + 2;
}

// The sums of eight columns from their `rows` pixels each, stored in the four planes.
[[gnu::always_inline]] inline void StoreSharpenSums(const AdjustWords* words, std::int32_t rows, std::int32_t* out,
                                                    std::size_t stride) {
  AdjustInts sums[4] = {};
  for (std::int32_t row = 0; row < rows; ++row) {
    const AdjustInts shown = (words[row] >> 24) != 0;
    for (int c = 0; c < 3; ++c) sums[c] += AdjustChannel(words[row], c) & shown;
    sums[3] -= shown;
  }
  for (int c = 0; c < 4; ++c) std::memcpy(out + c * stride, &sums[c], sizeof sums[c]);
}

// The sharpening sums of row y, channel by channel: for each column, the B, G and R sums and the
// count of the pixels in its 3 rows around y (clipped to the picture) that are not fully
// transparent. Four planes of SharpenStride numbers, column x at x + 1, with zeros on either
// side, so that each pixel's 3 x 3 square is three neighbouring numbers of each plane.
PELMORANT_PIXEL_KERNEL void SumSharpenColumns(const std::uint8_t* bgra, std::int32_t width, std::int32_t height,
                                              std::int32_t y, std::vector<std::int32_t>& planes) {
  const std::size_t stride = SharpenStride(width), rowBytes = static_cast<std::size_t>(width) * 4;
  planes.resize(4 * stride);
  const std::uint8_t* first = bgra + static_cast<std::size_t>(std::max(0, y - 1)) * rowBytes;
  const std::int32_t rows = std::min(height - 1, y + 1) - std::max(0, y - 1) + 1;
  AdjustWords words[3];
  std::int32_t x = 0;
  for (; x + kAdjustLanes <= width; x += kAdjustLanes) {
    for (std::int32_t row = 0; row < rows; ++row) words[row] = LoadAdjustWords(first + row * rowBytes + 4 * x);
    StoreSharpenSums(words, rows, planes.data() + 1 + x, stride);
  }
  if (x < width) {  // the last few, padded with transparent pixels that count nowhere
    std::uint8_t last[4 * kAdjustLanes] = {};
    for (std::int32_t row = 0; row < rows; ++row) {
      std::memcpy(last, first + row * rowBytes + 4 * x, 4 * static_cast<std::size_t>(width - x));
      words[row] = LoadAdjustWords(last);
    }
    StoreSharpenSums(words, rows, planes.data() + 1 + x, stride);
  }
  for (std::size_t c = 0; c < 4; ++c) planes[c * stride] = planes[c * stride + stride - 1] = 0;
}

// ToByte of each value, as doubles (see PixelBytes.h).
template <typename Doubles>
[[gnu::always_inline]] inline Doubles AdjustRounded(Doubles v) {
  const Doubles zero = {}, top = zero + 255;
  v = v > zero ? v : zero;
  v = v < top ? v : top;
  return (v + 0x1p52) - 0x1p52;
}

// Lanes part * kWide onwards of eight, as doubles.
template <int kWide>
[[gnu::always_inline]] inline typename AdjustDoubles<kWide>::Doubles AdjustPart(AdjustInts v, int part) {
  using Lanes = AdjustDoubles<kWide>;
  if constexpr (kWide == 8) {
    return __builtin_convertvector(v, typename Lanes::Doubles);
  } else {
    const typename Lanes::Ints four =
        part == 0 ? __builtin_shufflevector(v, v, 0, 1, 2, 3) : __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return __builtin_convertvector(four, typename Lanes::Doubles);
  }
}

// The eight lanes again from their parts.
template <int kWide>
[[gnu::always_inline]] inline AdjustInts AdjustJoined(const typename AdjustDoubles<kWide>::Ints* parts) {
  if constexpr (kWide == 8) {
    return parts[0];
  } else {
    return __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
  }
}

// Pixels adjusted at once in doubles, each channel a vector of them: `v` their channels, `sums`
// and `counts` their 3 x 3 squares when sharpening. The steps and their order are those of one
// pixel at a time, so the bytes are the same: the mean of each square (whole-number sums, exact
// in any order) over its count, the push away from it, brightness and contrast (each level as a
// level table would hold it), then the saturation around the grey level. Leaves each channel's
// byte in `v` as a whole number.
template <typename Doubles>
[[gnu::always_inline]] inline void AdjustLanes(Doubles (&v)[3], const Doubles* sums, Doubles counts,
                                               const AdjustmentPlan& plan) {
  if (sums != nullptr) {  // unsharpened, the channels are whole numbers in 0..255 already
    for (int c = 0; c < 3; ++c) v[c] = AdjustRounded(v[c] + plan.SharpenAmount * (v[c] - sums[c] / counts));
  }
  for (int c = 0; c < 3; ++c) v[c] = AdjustRounded((v[c] - 127.5) * plan.ContrastFactor + 127.5 + plan.Brightness);
  if (plan.Saturation != 1) {
    const Doubles grey = 0.114 * v[0] + 0.587 * v[1] + 0.299 * v[2];
    if (plan.Saturation == 0) {  // (v - grey) x 0 + grey is grey exactly
      v[0] = v[1] = v[2] = AdjustRounded(grey);
      return;
    }
    for (int c = 0; c < 3; ++c) v[c] = (v[c] - grey) * plan.Saturation + grey;
  }
  for (int c = 0; c < 3; ++c) v[c] = AdjustRounded(v[c]);
}

// Eight pixels adjusted, in parts of kWide. `planes` holds the sharpening sums from the pixels'
// left neighbour on (SumSharpenColumns), when sharpening.
template <int kWide>
[[gnu::always_inline]] inline void AdjustGroup(const std::uint8_t* in, const std::int32_t* planes, std::size_t stride,
                                               const AdjustmentPlan& plan, std::uint8_t* out) {
  using Lanes = AdjustDoubles<kWide>;
  constexpr int kParts = kAdjustLanes / kWide;
  const AdjustWords words = LoadAdjustWords(in);
  AdjustInts channels[3], square[4];
  for (int c = 0; c < 3; ++c) channels[c] = AdjustChannel(words, c);
  if (planes != nullptr) {
    const AdjustInts hidden = (words >> 24) == 0;  // the pixel itself counts even when fully transparent
    for (int c = 0; c < 4; ++c) {
      const std::int32_t* plane = planes + c * stride;
      square[c] = LoadAdjustInts(plane) + LoadAdjustInts(plane + 1) + LoadAdjustInts(plane + 2);
    }
    for (int c = 0; c < 3; ++c) square[c] += channels[c] & hidden;
    square[3] -= hidden;
  }
  typename Lanes::Ints bytes[3][kParts];
  for (int part = 0; part < kParts; ++part) {
    typename Lanes::Doubles v[3], sums[3], counts = {};
    for (int c = 0; c < 3; ++c) v[c] = AdjustPart<kWide>(channels[c], part);
    if (planes != nullptr) {
      for (int c = 0; c < 3; ++c) sums[c] = AdjustPart<kWide>(square[c], part);
      counts = AdjustPart<kWide>(square[3], part);
    }
    AdjustLanes(v, planes != nullptr ? sums : nullptr, counts, plan);
    for (int c = 0; c < 3; ++c) bytes[c][part] = __builtin_convertvector(v[c], typename Lanes::Ints);
  }
  AdjustWords adjusted = words & 0xff000000u;
  for (int c = 0; c < 3; ++c) adjusted |= AdjustWords(AdjustJoined<kWide>(bytes[c])) << (8 * c);
  std::memcpy(out, &adjusted, sizeof adjusted);
}

// One row of `width` pixels, eight at a time; the last few go through a group padded with
// transparent pixels.
template <int kWide>
[[gnu::always_inline]] inline void AdjustRowIn(const std::uint8_t* in, const std::int32_t* planes, std::int32_t width,
                                               const AdjustmentPlan& plan, std::uint8_t* out) {
  const std::size_t stride = SharpenStride(width);
  std::int32_t x = 0;
  for (; x + kAdjustLanes <= width; x += kAdjustLanes) {
    AdjustGroup<kWide>(in + 4 * x, planes ? planes + x : nullptr, stride, plan, out + 4 * x);
  }
  if (x == width) return;
  std::uint8_t lastIn[4 * kAdjustLanes] = {}, lastOut[4 * kAdjustLanes];
  const std::size_t left = 4 * static_cast<std::size_t>(width - x);
  std::memcpy(lastIn, in + 4 * x, left);
  AdjustGroup<kWide>(lastIn, planes ? planes + x : nullptr, stride, plan, lastOut);
  std::memcpy(out + 4 * x, lastOut, left);
}

// The row in doubles four wide, or eight where the processor has 512-bit vectors.
PELMORANT_BASELINE_VERSION void AdjustRow(const std::uint8_t* in, const std::int32_t* planes, std::int32_t width,
                                          const AdjustmentPlan& plan, std::uint8_t* out) {
  AdjustRowIn<4>(in, planes, width, plan, out);
}

#if PELMORANT_HAS_AVX2_VERSION
PELMORANT_AVX2_VERSION void AdjustRow(const std::uint8_t* in, const std::int32_t* planes, std::int32_t width,
                                      const AdjustmentPlan& plan, std::uint8_t* out) {
  AdjustRowIn<4>(in, planes, width, plan, out);
}

PELMORANT_AVX512_VERSION void AdjustRow(const std::uint8_t* in, const std::int32_t* planes, std::int32_t width,
                                        const AdjustmentPlan& plan, std::uint8_t* out) {
  AdjustRowIn<8>(in, planes, width, plan, out);
}
#endif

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
    thread_local std::vector<std::int32_t> planes;
    const bool sharpen = plan.SharpenAmount > 0;
    if (sharpen) SumSharpenColumns(source, width, height, y, planes);
    AdjustRow(in, sharpen ? planes.data() : nullptr, width, plan, out);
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
