#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/pictures/BgraImage.h"

namespace pelmorant {

// Any value other than Area and Cubic behaves as Linear.
enum class ResizeFilter : std::int32_t { Area = 0, Cubic = 1, Linear = 2 };

// What a resize does with the alpha byte: writes 255 (the source's alpha is ignored), or
// filters it like the colours (for premultiplied pictures, whose colours never exceed their alpha).
enum class ResizeAlpha : std::int32_t { Opaque = 0, Filtered = 1 };

// Resizes a BGRA picture to a fixed other size with a separable filter in single-precision
// floats. One instance serves one thread at a time (it owns a row buffer); its taps are
// immutable and may be shared.
class Resampler {
 public:
  // The source samples and weights of one direction: output i uses entries
  // i * Count .. i * Count + Count - 1. Shorter lists are padded with their first tap's
  // index and weight 0.
  struct Taps {
    std::int32_t Count = 0;
    std::shared_ptr<const std::vector<std::int32_t>> Index;
    std::shared_ptr<const std::vector<float>> Weight;

    static Taps Build(std::int32_t count, std::int32_t sourceCount, ResizeFilter filter, bool shrinking);

    // The smallest and largest source index over the taps of outputs from .. to - 1.
    std::pair<std::int32_t, std::int32_t> SourceSpan(std::int32_t from, std::int32_t to) const;

    std::string ToString() const;

    // The arrays compare by identity.
    friend bool operator==(const Taps&, const Taps&) = default;
  };

  Resampler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t destinationWidth,
            std::int32_t destinationHeight, ResizeFilter filter, ResizeAlpha alpha = ResizeAlpha::Opaque);

  // Writes the destination pixels inside `region` (clipped to the destination), alpha as the
  // resampler was made.
  void Resize(const ReadOnlyBgraImage& source, const BgraImage& destination, PixelRect region);

  // Blue, green and red at `offset` as floats; the fourth lane is 0.
  static std::array<float, 4> Load(std::span<const std::uint8_t> pixels, std::size_t offset) {
    return {static_cast<float>(pixels[offset]), static_cast<float>(pixels[offset + 1]),
            static_cast<float>(pixels[offset + 2]), 0.0f};
  }

  const Taps& HorizontalTaps() const { return horizontal_; }
  const Taps& VerticalTaps() const { return vertical_; }
  // Area filter at exactly half the size both ways: results round halves up.
  bool ExactHalf() const { return exactHalf_; }

 private:
  void FillRowBuffer(const ReadOnlyBgraImage& source, std::int32_t y, std::int32_t firstColumn,
                     std::int32_t lastColumn);
  // Columns firstColumn .. lastColumn of the row buffer: `weight` times the source line's values,
  // added to the sums (Add) or starting them.
  template <bool Add>
  void AccumulateRow(const std::uint8_t* line, float weight, bool alpha, std::int32_t firstColumn,
                     std::int32_t lastColumn);
  // Writes outputs x0 .. x1 - 1 of one row from the row buffer, each lane rounded by Round.
  template <std::uint8_t (*Round)(float)>
  void ResizeRow(std::uint8_t* row, std::int32_t x0, std::int32_t x1) const;

  std::int32_t sourceWidth_;
  std::int32_t sourceHeight_;
  std::int32_t destinationWidth_;
  std::int32_t destinationHeight_;
  Taps horizontal_;
  Taps vertical_;
  bool exactHalf_;
  // 3 for Opaque, 4 for Filtered.
  int lanes_;
  std::vector<std::array<float, 4>> rowBuffer_;
};

}  // namespace pelmorant
