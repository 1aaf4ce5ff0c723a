#include "model/photo/AreaMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/photo/ModelCells.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"
#include "platform/core/PixelKernel.h"

namespace pelmorant {
namespace {

// Whether any of `count` mask bytes is painted, 32 at a time.
PELMORANT_PIXEL_KERNEL bool AnyPainted(const std::uint8_t* mask, std::size_t count) {
  typedef std::uint8_t MaskBlock __attribute__((vector_size(32)));
  std::size_t i = 0;
  MaskBlock any = {};
  for (; i + sizeof(MaskBlock) <= count; i += sizeof(MaskBlock)) {
    MaskBlock block;
    std::memcpy(&block, mask + i, sizeof block);
    any |= block;
  }
  for (; i < count; ++i) any[0] |= mask[i];
  for (std::size_t k = 0; k < sizeof(MaskBlock); ++k) {
    if (any[k] != 0) return true;
  }
  return false;
}

// The columns from the first painted of `count` mask bytes to just past the last, looked at eight
// bytes at a time from either end; an empty range when none is painted.
ModelCells::Range PaintedSpan(const std::uint8_t* mask, std::int32_t count) {
  const auto word = [&](std::int32_t at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, mask + at, sizeof bytes);
    return bytes;
  };
  std::int32_t begin = 0;
  while (begin + 8 <= count && word(begin) == 0) begin += 8;
  if (begin + 8 <= count) {
    begin += __builtin_ctzll(word(begin)) / 8;  // the lowest byte comes first in memory
  } else {
    while (begin < count && mask[begin] == 0) ++begin;
    if (begin == count) return {};
  }
  std::int32_t end = count;
  while (end - 8 >= begin && word(end - 8) == 0) end -= 8;
  if (end - 8 >= begin) return {begin, end - __builtin_clzll(word(end - 8)) / 8};
  while (mask[end - 1] == 0) --end;
  return {begin, end};
}

// The smallest rectangle holding every painted pixel, in [Begin, End) ranges.
struct PaintedBounds {
  ModelCells::Range Columns{INT32_MAX, 0};
  ModelCells::Range Rows{INT32_MAX, 0};
};

// Rows painted nowhere, most of a mask, are passed over a block at a time.
std::optional<PaintedBounds> FindPainted(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height) {
  PaintedBounds bounds;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * width;
    if (!AnyPainted(row, static_cast<std::size_t>(width))) continue;
    const ModelCells::Range columns = PaintedSpan(row, width);
    bounds.Rows = {std::min(bounds.Rows.Begin, y), y + 1};
    bounds.Columns = {std::min(bounds.Columns.Begin, columns.Begin), std::max(bounds.Columns.End, columns.End)};
  }
  if (bounds.Rows.End == 0) return std::nullopt;
  return bounds;
}

// One axis of the box: `side` cut to the picture's size, centred on the painted range and
// pushed inside the picture.
void PlaceAreaAxis(ModelCells::Range painted, std::int64_t side, std::int32_t size, std::int32_t& start,
                   std::int32_t& length) {
  length = static_cast<std::int32_t>(std::min<std::int64_t>(side, size));
  const std::int32_t paintedLength = painted.End - painted.Begin;
  const std::int64_t centred = painted.Begin + (static_cast<std::int64_t>(paintedLength) + 1) / 2 - length / 2;
  start = static_cast<std::int32_t>(std::clamp<std::int64_t>(centred, 0, size - length));
}

// merged[i] |= row[i] for each of `count` bytes.
PELMORANT_PIXEL_KERNEL void MergeMaskRow(const std::uint8_t* __restrict row, std::size_t count,
                                         std::uint8_t* __restrict merged) {
  for (std::size_t i = 0; i < count; ++i) merged[i] |= row[i];
}

// 1 in each model cell over the box where some pixel is painted, else 0: each cell row's mask
// rows merged into one, then each cell's columns looked at in it (none in a row painted nowhere).
void MarkPaintedCells(std::span<const std::uint8_t> mask, std::int32_t width, const AreaBox& box,
                      std::span<float> maskInput) {
  constexpr std::int32_t kSide = AreaMask::kSide;
  std::vector<ModelCells::Range> columns(kSide);
  for (std::int32_t j = 0; j < kSide; ++j) columns[j] = ModelCells::Cover(j, box.Width, kSide);
  std::vector<std::uint8_t> merged(box.Width);
  std::vector<std::int32_t> paintedBefore(static_cast<std::size_t>(box.Width) + 1, 0);
  const auto boxRow = [&](std::int32_t y) { return mask.data() + static_cast<std::size_t>(box.Y + y) * width + box.X; };
  for (std::int32_t i = 0; i < kSide; ++i) {
    const ModelCells::Range rows = ModelCells::Cover(i, box.Height, kSide);
    // The next cell row's mask rows asked for meanwhile, as each starts a new stream.
    if (i + 1 < kSide) {
      const ModelCells::Range next = ModelCells::Cover(i + 1, box.Height, kSide);
      for (std::int32_t y = std::max(next.Begin, rows.End); y < next.End; ++y) {
        for (std::int32_t at = 0; at < box.Width; at += 64) __builtin_prefetch(boxRow(y) + at);
      }
    }
    std::fill(merged.begin(), merged.end(), 0);
    for (std::int32_t y = rows.Begin; y < rows.End; ++y) MergeMaskRow(boxRow(y), merged.size(), merged.data());
    float* cells = maskInput.data() + static_cast<std::size_t>(i) * kSide;
    if (!AnyPainted(merged.data(), merged.size())) {
      std::fill_n(cells, kSide, 0.0f);
      continue;
    }
    // Painted columns counted up to each column, so that each cell compares two counts.
    for (std::int32_t x = 0; x < box.Width; ++x) paintedBefore[x + 1] = paintedBefore[x] + (merged[x] != 0 ? 1 : 0);
    for (std::int32_t j = 0; j < kSide; ++j) {
      cells[j] = paintedBefore[columns[j].End] != paintedBefore[columns[j].Begin] ? 1.0f : 0.0f;
    }
  }
}

// A box row's colours from the model: the red, green and blue planes' two rows around it,
// interpolated along the row, and the weight between them.
struct PaintedRow {
  const float* Top[3];
  const float* Bottom[3];
  float Weight;
};

// Each pixel of a box row whose mask byte is not 0 takes its colour from `row`: channel c (red,
// green, blue: bytes 2, 1, 0) as ToByte(top + (bottom - top) x weight), as Bilinear and ToByte
// compute it; alpha and unpainted pixels are kept. Eight pixels at a time.
PELMORANT_PIXEL_KERNEL void PaintRow(const PaintedRow& row, const std::uint8_t* __restrict mask, std::int32_t count,
                                     std::uint8_t* __restrict pixels) {
  typedef float FloatBlock __attribute__((vector_size(32)));
  typedef std::uint32_t WordBlock __attribute__((vector_size(32)));
  typedef std::uint8_t MaskLanes __attribute__((vector_size(8)));
  const float weight = row.Weight;
  std::int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    MaskLanes painted;
    std::memcpy(&painted, mask + x, sizeof painted);
    WordBlock words;
    std::memcpy(&words, pixels + 4 * static_cast<std::size_t>(x), sizeof words);
    WordBlock coloured = words & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      FloatBlock top, bottom;
      std::memcpy(&top, row.Top[c] + x, sizeof top);
      std::memcpy(&bottom, row.Bottom[c] + x, sizeof bottom);
      coloured |= ToByteLanes<WordBlock>(top + (bottom - top) * weight) << (8 * (2 - c));
    }
    const auto chosen = reinterpret_cast<WordBlock>(__builtin_convertvector(painted, WordBlock) != 0u);
    words = (coloured & chosen) | (words & ~chosen);
    std::memcpy(pixels + 4 * static_cast<std::size_t>(x), &words, sizeof words);
  }
  for (; x < count; ++x) {
    if (mask[x] == 0) continue;
    for (int c = 0; c < 3; ++c) {
      pixels[4 * static_cast<std::size_t>(x) + 2 - c] =
          ToByte(row.Top[c][x] + (row.Bottom[c][x] - row.Top[c][x]) * weight);
    }
  }
}

void CheckAreaInputs(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                     std::span<const std::uint8_t> mask, const AreaBox& box) {
  ModelCells::CheckPicture(picture, width, height);
  ModelCells::CheckMask(mask, width, height);
  ModelCells::CheckBox(box, width, height);
}

}  // namespace

bool AreaMask::Paint(std::span<std::uint8_t> mask, std::int32_t width, std::int32_t height, double cx, double cy,
                     double rx, double ry) {
  ModelCells::CheckMask(mask, width, height);
  const std::int32_t top = ClampedIndex(std::floor(cy - ry), 0, height);
  const std::int32_t bottom = ClampedIndex(std::ceil(cy + ry), -1, height - 1);
  const std::int32_t left = ClampedIndex(std::floor(cx - rx), 0, width);
  const std::int32_t right = ClampedIndex(std::ceil(cx + rx), -1, width - 1);
  bool painted = false;
  for (std::int32_t y = top; y <= bottom; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = left; x <= right; ++x) {
      const double dx = (x + 0.5 - cx) / rx;
      if (dx * dx + dy * dy <= 1) {
        row[x] = 255;
        painted = true;
      }
    }
  }
  return painted;
}

std::optional<AreaBox> AreaMask::Box(std::span<const std::uint8_t> mask, std::int32_t width, std::int32_t height) {
  ModelCells::CheckMask(mask, width, height);
  const std::optional<PaintedBounds> painted = FindPainted(mask, width, height);
  if (!painted) return std::nullopt;
  const std::int64_t longer =
      std::max(painted->Columns.End - painted->Columns.Begin, painted->Rows.End - painted->Rows.Begin);
  const std::int64_t side = longer + 2 * std::max<std::int64_t>(32, longer / 2);
  AreaBox box;
  PlaceAreaAxis(painted->Columns, side, width, box.X, box.Width);
  PlaceAreaAxis(painted->Rows, side, height, box.Y, box.Height);
  return box;
}

void AreaMask::ModelInput(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                          std::span<const std::uint8_t> mask, const AreaBox& box, std::span<float> image,
                          std::span<float> maskInput) {
  CheckAreaInputs(picture, width, height, mask, box);
  if (image.size() != kImageValues || maskInput.size() != kMaskValues) {
    throw ArgumentError("The model takes " + std::to_string(kImageValues) + " image values and " +
                        std::to_string(kMaskValues) + " mask values.");
  }
  // The mean of each channel over 0..1: sum x 1 / (count x 255).
  const ModelCells::CellScaling scaling{[](std::uint64_t count) { return 1.0 / (static_cast<double>(count) * 255.0); }};
  ModelCells::FillCells(picture, width, box, kSide, scaling, image);
  MarkPaintedCells(mask, width, box, maskInput);
}

std::shared_ptr<PhotoPixels::Bytes> AreaMask::WriteBack(std::span<const std::uint8_t> picture, std::int32_t width,
                                                        std::int32_t height, std::span<const std::uint8_t> mask,
                                                        const AreaBox& box, std::span<const float> output) {
  CheckAreaInputs(picture, width, height, mask, box);
  if (output.size() != kImageValues) {
    throw ArgumentError("The model output holds " + std::to_string(kImageValues) + " values.", "output");
  }
  std::shared_ptr<PhotoPixels::Bytes> result = RecycledBytes::Take(picture.size());
  std::memcpy(result->data(), picture.data(), picture.size());
  const std::vector<ModelCells::SamplePoint> columns = ModelCells::SampleRow(box.Width, kSide);
  std::vector<ModelCells::LerpedRows> planes;
  for (std::size_t c = 0; c < 3; ++c) planes.emplace_back(output.data() + c * kMaskValues, kSide, columns);
  // Which box rows are painted is known a row ahead, so that the next painted row's pixels, which
  // the copy left outside the cache, are asked for while this one is coloured.
  const auto rowStartOf = [&](std::int32_t y) { return static_cast<std::size_t>(box.Y + y) * width + box.X; };
  bool nextPainted = AnyPainted(mask.data() + rowStartOf(0), box.Width);
  for (std::int32_t y = 0; y < box.Height; ++y) {
    const std::size_t rowStart = rowStartOf(y);
    const bool painted = nextPainted;
    nextPainted = y + 1 < box.Height && AnyPainted(mask.data() + rowStartOf(y + 1), box.Width);
    if (nextPainted) {
      const std::uint8_t* next = result->data() + rowStartOf(y + 1) * 4;
      for (std::size_t at = 0; at < static_cast<std::size_t>(box.Width) * 4; at += 64) __builtin_prefetch(next + at, 1);
    }
    if (!painted) continue;
    const ModelCells::SamplePoint row = ModelCells::Sample(y, box.Height, kSide);
    PaintedRow colours{{}, {}, row.Weight};
    for (int c = 0; c < 3; ++c) {
      colours.Top[c] = planes[c].Row(row.Lower, row.Upper);
      colours.Bottom[c] = planes[c].Row(row.Upper, row.Lower);
    }
    PaintRow(colours, mask.data() + rowStart, box.Width, result->data() + rowStart * 4);
  }
  return result;
}

}  // namespace pelmorant
