/*
 * Pixelates the selected part of a picture by giving each grid cell one average colour. The
 * selection's box is split into cells, the selected pixels are summed per cell, and cells with too
 * few pixels are merged into a neighbour. The colours are then written into a copy of the picture,
 * where unselected pixels keep their bytes. Both passes find a pixel's cell through cellOf, so
 * they agree on the grid.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "model/photo/PhotoBlur.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {
namespace {

// The premultiplied colour sums and the count of the chosen pixels of one cell.
struct PixelateCell {
  std::int64_t B = 0, G = 0, R = 0, A = 0, Count = 0;

  // Weighting by alpha keeps the hidden colour of transparent pixels out of the average: an opaque
  // red and a transparent green pixel give pure red at about half alpha.
  void Add(const std::uint8_t* pixel) {
    const std::int64_t alpha = pixel[3];
    B += pixel[0] * alpha;
    G += pixel[1] * alpha;
    R += pixel[2] * alpha;
    A += alpha;
    ++Count;
  }
  void Add(const PixelateCell& other) {
    B += other.B;
    G += other.G;
    R += other.R;
    A += other.A;
    Count += other.Count;
  }
  // The straight colour, B, G, R, A.
  std::array<std::uint8_t, 4> Colour() const {
    const auto share = [](std::int64_t sum, std::int64_t of) {
      return ToByte(static_cast<float>(static_cast<double>(sum) / static_cast<double>(of)));
    };
    // Also covers an empty cell, so neither A nor Count is zero in the divisions below.
    if (A <= 0) return {0, 0, 0, 0};
    return {share(B, A), share(G, A), share(R, A), share(A, Count)};
  }
};

}  // namespace

PhotoPixels PhotoBlur::Pixelated(const PhotoPixels& picture, const PixelSelection& selection, std::int32_t radius) {
  const std::int64_t r = std::max(radius, 1);
  const std::int64_t boxWidth = selection.Width(), boxHeight = selection.Height();
  // Rounding down makes cells at least r wide unless the box itself is narrower: a box 25 wide
  // with r = 10 has 2 columns, of 13 and 12 pixels.
  const std::int64_t columns = std::max<std::int64_t>(1, boxWidth / r), rows = std::max<std::int64_t>(1, boxHeight / r);
  std::vector<std::int64_t> columnOf(static_cast<std::size_t>(boxWidth)), rowOf(static_cast<std::size_t>(boxHeight));
  for (std::int64_t x = 0; x < boxWidth; ++x) columnOf[static_cast<std::size_t>(x)] = x * columns / boxWidth;
  for (std::int64_t y = 0; y < boxHeight; ++y) rowOf[static_cast<std::size_t>(y)] = y * rows / boxHeight;
  const auto cellOf = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(rowOf[static_cast<std::size_t>(y - selection.Y0)] * columns +
                                    columnOf[static_cast<std::size_t>(x - selection.X0)]);
  };
  const std::uint8_t* source = picture.Bgra()->data();
  const auto pixelAt = [&](std::int32_t x, std::int32_t y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width()) + static_cast<std::size_t>(x)) * 4;
  };

  std::vector<PixelateCell> cells(static_cast<std::size_t>(columns * rows));
  PixelateCell whole;
  for (std::int32_t y = selection.Y0; y < selection.Y1; ++y) {
    for (std::int32_t x = selection.X0; x < selection.X1; ++x) {
      if (!selection.Has(x, y)) continue;
      cells[cellOf(x, y)].Add(source + pixelAt(x, y));
      whole.Add(source + pixelAt(x, y));
    }
  }

  // A sparse cell (a sliver at the selection's edge) joins the fullest full neighbour, the first
  // in row then column order on a tie, or else takes the whole selection's colour.
  const std::int64_t full = r * r / 4;
  const auto sparse = [&](const PixelateCell& cell) { return cell.Count >= 1 && cell.Count < full; };
  std::vector<std::int64_t> joins(cells.size());
  // Sums are added to this copy while counts are compared in cells, so the outcome does not depend
  // on the visiting order and a sparse cell cannot join another sparse one.
  std::vector<PixelateCell> merged = cells;
  for (std::int64_t row = 0; row < rows; ++row) {
    for (std::int64_t column = 0; column < columns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * columns + column);
      joins[cell] = static_cast<std::int64_t>(cell);
      if (!sparse(cells[cell])) continue;
      std::int64_t best = -1;
      for (std::int64_t nr = std::max<std::int64_t>(0, row - 1); nr <= std::min(rows - 1, row + 1); ++nr) {
        for (std::int64_t nc = std::max<std::int64_t>(0, column - 1); nc <= std::min(columns - 1, column + 1); ++nc) {
          const std::int64_t neighbour = nr * columns + nc;
          const PixelateCell& candidate = cells[static_cast<std::size_t>(neighbour)];
          if (static_cast<std::size_t>(neighbour) == cell || candidate.Count < full) continue;
          // The strict comparison keeps the first neighbour on a tie.
          if (best < 0 || candidate.Count > cells[static_cast<std::size_t>(best)].Count) best = neighbour;
        }
      }
      // Stays -1 when no neighbour is full enough, which selects wholeColour in the last pass.
      joins[cell] = best;
      if (best >= 0) merged[static_cast<std::size_t>(best)].Add(cells[cell]);
    }
  }

  std::vector<std::array<std::uint8_t, 4>> colours(cells.size());
  const std::array<std::uint8_t, 4> wholeColour = whole.Colour();
  // Taken after all merging, so a cell's colour includes the slivers that joined it.
  for (std::size_t cell = 0; cell < cells.size(); ++cell) colours[cell] = merged[cell].Colour();
  const std::shared_ptr<PhotoPixels::Bytes> bytes = RecycledBytes::Copy(*picture.Bgra());
  for (std::int32_t y = selection.Y0; y < selection.Y1; ++y) {
    for (std::int32_t x = selection.X0; x < selection.X1; ++x) {
      if (!selection.Has(x, y)) continue;
      const std::int64_t join = joins[cellOf(x, y)];
      const auto& colour = join < 0 ? wholeColour : colours[static_cast<std::size_t>(join)];
      std::copy(colour.begin(), colour.end(), bytes->begin() + static_cast<std::ptrdiff_t>(pixelAt(x, y)));
    }
  }
  return PhotoPixels(bytes, picture.Width(), picture.Height());
}

}  // namespace pelmorant
