/*
 * Renders an area of a photo's canvas by mapping each output pixel back into the source, sampling
 * there and laying the pasted layers over the result in list order. Colours are summed
 * premultiplied and divided by their alpha only when a pixel is written. Where an output pixel
 * falls exactly on a source pixel and no layer covers it, the bytes are copied instead. Flatten
 * and ColorAt go through Render, while OnWhite and the factor functions work on their own.
 */
#include "model/photo/PhotoRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/core/ArgumentError.h"
#include "model/core/Rounding.h"
#include "model/photo/PixelBytes.h"
#include "model/photo/RecycledBytes.h"

namespace pelmorant {
namespace {

// A picture's bytes and size, read by the samplers.
struct RenderSource {
  const std::uint8_t* Bgra = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  // Only borrows the pointer: the picture's array must outlive this object.
  explicit RenderSource(const PhotoPixels& picture)
      : Bgra(picture.Bgra()->data()), Width(picture.Width()), Height(picture.Height()) {}
  const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return Bgra + (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
  }
};

// Premultiplied colour: B, G, R times alpha (0..255), and alpha.
struct RenderSum {
  // Alpha stays on the 0..255 scale, so a blue of 200 at alpha 128 is held as B = 25600, A = 128,
  // and B / A gives 200 back.
  double B = 0, G = 0, R = 0, A = 0;

  void Scale(double factor) {
    B *= factor;
    G *= factor;
    R *= factor;
    A *= factor;
  }
};

// A value within 1e-7 of a whole number counts as that number.
double RenderSnap(double v) {
  // Rounding errors leave positions such as 2.99999999999. Without the snap such a point would
  // blend two pixels and miss the exact copy.
  const double whole = RoundHalfEven(v);
  return std::abs(v - whole) < 1e-7 ? whole : v;
}

// Clamping repeats the edge pixels outwards. The picture must have at least one pixel, as
// std::clamp needs an upper bound not below the lower; RenderSample checks this first.
void RenderAdd(const RenderSource& source, std::int32_t x, std::int32_t y, double weight, RenderSum& sum) {
  const std::uint8_t* pixel = source.At(std::clamp(x, 0, source.Width - 1), std::clamp(y, 0, source.Height - 1));
  const double k = pixel[3] * weight;
  sum.B += pixel[0] * k;
  sum.G += pixel[1] * k;
  sum.R += pixel[2] * k;
  sum.A += k;
}

// Bilinear sampling at (x, y) added to the sum; points off the picture (NaN included) add nothing,
// and the edge pixels extend to the picture's border.
void RenderSample(const RenderSource& source, double x, double y, RenderSum& sum) {
  // The test is written as a negation because every comparison with NaN is false.
  if (!(x >= 0 && x <= source.Width && y >= 0 && y <= source.Height) || source.Width == 0 || source.Height == 0) return;
  // Pixel centres lie at half coordinates, so x = 2.5 gives u = 2 and reads column 2 alone, while
  // x = 2.75 gives u = 2.25 and takes 0.75 of column 2 and 0.25 of column 3. At x = 0.2, u is -0.3
  // and both columns clamp to column 0.
  const double u = RenderSnap(x - 0.5), v = RenderSnap(y - 0.5);
  const double c = std::floor(u), d = std::floor(v);
  const double fx = u - c, fy = v - d;
  const auto column = static_cast<std::int32_t>(c), row = static_cast<std::int32_t>(d);
  RenderAdd(source, column, row, (1 - fx) * (1 - fy), sum);
  if (fx > 0) RenderAdd(source, column + 1, row, fx * (1 - fy), sum);
  if (fy > 0) RenderAdd(source, column, row + 1, (1 - fx) * fy, sum);
  if (fx > 0 && fy > 0) RenderAdd(source, column + 1, row + 1, fx * fy, sum);
}

// The pixel whose centre (x, y) is, to within the snap, or null.
const std::uint8_t* ExactPixel(const RenderSource& source, double x, double y) {
  const double u = RenderSnap(x - 0.5), v = RenderSnap(y - 0.5);
  if (!(u >= 0 && u < source.Width && v >= 0 && v < source.Height) || u != std::floor(u) || v != std::floor(v)) {
    return nullptr;
  }
  return source.At(static_cast<std::int32_t>(u), static_cast<std::int32_t>(v));
}

PhotoPoint Plus(PhotoPoint a, PhotoPoint b) { return {a.X + b.X, a.Y + b.Y}; }
PhotoPoint Minus(PhotoPoint a, PhotoPoint b) { return {a.X - b.X, a.Y - b.Y}; }
PhotoPoint Times(PhotoPoint a, double k) { return {a.X * k, a.Y * k}; }

// A sampling count from a scale: rounded, 1 when not positive, at most the cap.
std::int32_t SamplesFor(double scale, std::int32_t cap) {
  // With a cap of 4, a scale of 2.6 takes 3 samples a side and 7.3 takes 4. The cap is applied
  // before the cast, so a huge scale cannot overflow the integer, and a NaN fails the test and
  // gives 1.
  const double rounded = RoundHalfEven(scale);
  if (!(rounded > 0)) return 1;
  return static_cast<std::int32_t>(std::min<double>(std::max(1, cap), rounded));
}

// One layer's sampling plan: where the output's top-left corner and one output pixel's steps
// lie in the layer's pixels, and how many samples a side each output pixel takes.
struct RenderLayerMapping {
  RenderSource Pixels;
  PhotoPoint Corner, StepX, StepY;
  std::int32_t Count = 1;

  // o is the first base sample's source position, and ux and uy are the steps between base
  // samples, n to an output pixel. With n = 2 the output's corner is o - 0.5 ux - 0.5 uy and the
  // first pixel's right corner is o + 1.5 ux - 0.5 uy, which lies 2 ux further, one whole output
  // pixel.
  RenderLayerMapping(const PastedImage& layer, PhotoPoint o, PhotoPoint ux, PhotoPoint uy, std::int32_t n,
                     std::int32_t cap)
      : Pixels(layer.Pixels) {
    const auto local = [&](PhotoPoint p) { return layer.ToLocal(p.X, p.Y); };
    Corner = local(Minus(o, Times(Plus(ux, uy), 0.5)));
    StepX = Minus(local(Minus(Plus(o, Times(ux, n - 0.5)), Times(uy, 0.5))), Corner);
    StepY = Minus(local(Plus(Minus(o, Times(ux, 0.5)), Times(uy, n - 0.5))), Corner);
    // The longer step decides: a layer shrunk so that an output pixel spans 3 of its pixels takes
    // 3 x 3 samples.
    Count = SamplesFor(std::max(std::hypot(StepX.X, StepX.Y), std::hypot(StepY.X, StepY.Y)), cap);
  }

  // The layer's premultiplied colour over output pixel (i, j); false where it has no coverage.
  bool Draw(std::int32_t i, std::int32_t j, RenderSum& sum) const {
    sum = {};
    for (std::int32_t k = 0; k < Count; ++k) {
      for (std::int32_t l = 0; l < Count; ++l) {
        // Samples sit in the middle of equal cells: with Count 2, at 0.25 and 0.75 of the output
        // pixel.
        const double a = i + (l + 0.5) / Count, b = j + (k + 0.5) / Count;
        RenderSample(Pixels, Corner.X + a * StepX.X + b * StepY.X, Corner.Y + a * StepX.Y + b * StepY.Y, sum);
      }
    }
    if (!(sum.A > 0)) return false;
    // Divides by all samples, also those that missed the layer, so a pixel half covered by an
    // opaque layer gets half alpha and edges come out smooth.
    sum.Scale(1.0 / (static_cast<double>(Count) * Count));
    return true;
  }
};

void WriteStraight(const RenderSum& sum, std::uint8_t* out) {
  // Without this branch a zero alpha would divide by zero below.
  if (!(sum.A > 0)) {
    std::memset(out, 0, 4);  // transparent
    return;
  }
  out[0] = ToByte(sum.B / sum.A);
  out[1] = ToByte(sum.G / sum.A);
  out[2] = ToByte(sum.R / sum.A);
  out[3] = ToByte(sum.A);
}

}  // namespace

PhotoPixels PhotoRender::Render(const PhotoState& state, const PhotoRect& area, std::int32_t width, std::int32_t height,
                                std::int32_t cap, bool adjustAfter, ThreadPool& pool) {
  if (width < 1) throw ArgumentOutOfRangeError("width", "The output width must be at least 1.", std::to_string(width));
  if (height < 1) {
    throw ArgumentOutOfRangeError("height", "The output height must be at least 1.", std::to_string(height));
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const auto [ax, ay, aw, ah] = area;
  // Tested before any mapping, as the positions below would all be meaningless. The new vector is
  // zero-filled, which is transparent.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(aw) || !std::isfinite(ah)) {
    return PhotoPixels(PhotoPixels::Bytes(rowBytes * static_cast<std::size_t>(height)), width, height);
  }

  std::optional<PhotoPixels> rendered;
  PhotoPixels basePicture;
  // The base is first rendered at output size without layers, then adjusted, so the adjustments
  // run over the output's pixels rather than the source's. The inner call passes false, which ends
  // the recursion after one level. Layers are left out there because the adjustments must not
  // touch them; they are laid over the result below.
  if (adjustAfter && !state.Adjustments.IsNeutral()) {
    const PhotoState plain(state.Pixels, state.Frame, std::make_shared<const PhotoLayers>(), PhotoAdjustments{});
    PhotoPixels adjusted = state.Adjustments.Computed(Render(plain, area, width, height, cap, false, pool), pool);
    if (state.Pasted->empty()) return adjusted;
    rendered = std::move(adjusted);
  } else {
    basePicture = state.Adjustments.Apply(state.Pixels, pool);
  }
  // Points into whichever of the two pictures was filled; both are declared outside the branches
  // so that they live until the rows are done.
  const RenderSource base(rendered ? *rendered : basePicture);

  const double sx = aw / width, sy = ah / height;
  // sx and sy are canvas units per output pixel, and the smaller one sets the samples: an area of
  // 300 x 300 drawn at 100 x 100 gives 3 x 3.
  const std::int32_t n = SamplesFor(std::min(sx, sy), cap);
  const auto toSource = [&](double x, double y) { return state.Frame.ToSource(x, y); };
  // The first sample's source position and the steps to the next sample across and down. With sx =
  // 3 and n = 3 the samples lie 0.5, 1.5 and 2.5 canvas units into the first pixel. Later
  // positions are sums of these steps, so the frame is asked only here.
  const PhotoPoint o = toSource(ax + sx / n / 2, ay + sy / n / 2);
  const PhotoPoint ux = Minus(toSource(ax + 1.5 * sx / n, ay + sy / n / 2), o);
  const PhotoPoint uy = Minus(toSource(ax + sx / n / 2, ay + 1.5 * sy / n), o);
  std::vector<RenderLayerMapping> layers;
  for (const PhotoLayer& layer : *state.Pasted) layers.emplace_back(*layer, o, ux, uy, n, cap);

  // An exact copy skips the trip through premultiplied sums, which would also zero the colour of a
  // fully transparent pixel.
  const bool copies = !rendered && n == 1;
  // Unscaled and unturned, a row's source positions lie one pixel apart on one source row, so
  // where its first lies exactly on a pixel centre the run inside the picture is one copy.
  const bool rowsCopy =
      copies && layers.empty() && ux.X == 1 && ux.Y == 0 && uy.X == 0 && o.X - 0.5 == std::floor(o.X - 0.5);
  // Every pixel is written below, so a recycled array needs no clearing.
  const std::shared_ptr<PhotoPixels::Bytes> bytes = RecycledBytes::Take(rowBytes * static_cast<std::size_t>(height));
  std::uint8_t* const target = bytes->data();

  const auto renderPixel = [&](std::int32_t i, std::int32_t j, std::uint8_t* out) {
    const std::uint8_t* copied = nullptr;
    if (copies) {
      copied = ExactPixel(base, o.X + i * ux.X + j * uy.X, o.Y + i * ux.Y + j * uy.Y);
    } else if (rendered) {
      // The adjusted base already has the output's size, so it is indexed directly.
      copied = base.At(i, j);
    }
    if (copied && layers.empty()) {
      std::memcpy(out, copied, 4);
      return;
    }
    RenderSum sum;
    if (copied) {
      sum = {copied[0] * double(copied[3]), copied[1] * double(copied[3]), copied[2] * double(copied[3]),
             double(copied[3])};
    } else {
      for (std::int32_t k = 0; k < n; ++k) {
        for (std::int32_t l = 0; l < n; ++l) {
          // Samples are numbered across the whole output: with n = 3, pixel 5 takes samples 15 to
          // 17. Doubles keep the product from overflowing.
          const double a = static_cast<double>(i) * n + l, b = static_cast<double>(j) * n + k;
          RenderSample(base, o.X + a * ux.X + b * uy.X, o.Y + a * ux.Y + b * uy.Y, sum);
        }
      }
      // Samples off the picture added nothing but still count, so its border fades into
      // transparency.
      sum.Scale(1.0 / (static_cast<double>(n) * n));
    }
    bool covered = false;
    for (const RenderLayerMapping& layer : layers) {
      RenderSum drawn;
      if (!layer.Draw(i, j, drawn)) continue;
      covered = true;
      // What shows through the layer: a drawn alpha of 51 leaves 0.8 of the sum beneath it.
      const double under = 1 - drawn.A / 255;
      sum = {drawn.B + under * sum.B, drawn.G + under * sum.G, drawn.R + under * sum.R, drawn.A + under * sum.A};
    }
    // No layer reached this pixel, so the original bytes go out unchanged.
    if (copied && !covered) {
      std::memcpy(out, copied, 4);
      return;
    }
    WriteStraight(sum, out);
  };

  // Each row writes only its own slice of the target, so rows may run in any order.
  ParallelRows(pool, height, [&](std::int32_t j) {
    std::uint8_t* row = target + static_cast<std::size_t>(j) * rowBytes;
    std::int32_t copyFrom = 0, copyTo = 0;
    if (rowsCopy) {
      // u0 is the source column under output column 0. With u0 = -3, a base 10 wide and an output
      // 20 wide, the run goes from column 3 up to, not including, 13. The row is checked
      // separately, as uy.Y need not be 1; a row between two source rows copies nothing here.
      const double u0 = o.X - 0.5, v = RenderSnap(o.Y + j * uy.Y - 0.5);
      if (v >= 0 && v < base.Height && v == std::floor(v)) {
        copyFrom = ClampedIndex(-u0, 0, width);
        copyTo = std::max(copyFrom, ClampedIndex(base.Width - u0, 0, width));
        if (copyTo > copyFrom) {
          std::memcpy(row + static_cast<std::size_t>(copyFrom) * 4,
                      base.At(static_cast<std::int32_t>(u0 + copyFrom), static_cast<std::int32_t>(v)),
                      static_cast<std::size_t>(copyTo - copyFrom) * 4);
        }
      }
    }
    for (std::int32_t i = 0; i < width; ++i) {
      // Jumps over the copied run. The run may reach the right end, so i is tested again before a
      // pixel is drawn.
      if (i == copyFrom && copyTo > copyFrom) i = copyTo;
      if (i < width) renderPixel(i, j, row + static_cast<std::size_t>(i) * 4);
    }
  });
  return PhotoPixels(bytes, width, height);
}

PhotoPixels PhotoRender::Flatten(const PhotoState& state, const PhotoOutput& output, ThreadPool& pool) {
  const PixelSize size = output.SizeFor(state.Frame.Crop);
  // Samples up to 4 x 4 points a pixel and adjusts the full-size source, since adjustAfter is
  // false.
  PhotoPixels flat = Render(state, state.Frame.Crop, size.Width, size.Height, 4, false, pool);
  return output.Format == PhotoFormat::Jpeg ? OnWhite(flat, pool) : flat;
}

PhotoPixels PhotoRender::OnWhite(const PhotoPixels& picture, ThreadPool& pool) {
  // The recycled array may hold old bytes; the loop below writes all four bytes of each pixel.
  const std::shared_ptr<PhotoPixels::Bytes> bytes = RecycledBytes::Take(picture.Bgra()->size());
  const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 4;
  ParallelRows(pool, picture.Height(), [&](std::int32_t y) {
    const std::size_t rowStart = static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* in = picture.Bgra()->data() + rowStart;
    std::uint8_t* out = bytes->data() + rowStart;
    for (std::int32_t x = 0; x < picture.Width(); ++x, in += 4, out += 4) {
      const double a = in[3] / 255.0;
      // A value of 100 at alpha 51 becomes 100 x 0.2 + 0.8 x 255 = 224.
      for (int c = 0; c < 3; ++c) out[c] = ToByte(in[c] * a + (1 - a) * 255);
      out[3] = 255;
    }
  });
  return PhotoPixels(bytes, picture.Width(), picture.Height());
}

double PhotoRender::ShownFactor(double canvasWidth, double canvasHeight, double zoom, double scale) {
  const double factor = zoom * scale;
  if (factor <= 1) return factor;
  // A 1500 x 1000 canvas at factor 3 is held to sqrt(4) = 2, which is 3000 x 2000 pixels. For a
  // 6000 x 4000 canvas the root is 0.5, and the outer max raises it to 1.
  return std::max(1.0, std::min(factor, std::sqrt(6'000'000 / (canvasWidth * canvasHeight))));
}

PixelSize PhotoRender::ShownSize(double canvasWidth, double canvasHeight, double zoom, double scale) {
  const double factor = ShownFactor(canvasWidth, canvasHeight, zoom, scale);
  return {PixelCount(factor * canvasWidth), PixelCount(factor * canvasHeight)};
}

std::optional<PhotoColor> PhotoRender::ColorAt(const PhotoState& state, double x, double y) {
  const PhotoSize canvas = state.Frame.CanvasSize();
  // A NaN coordinate fails the negated test too and gives no colour.
  if (!(x >= 0 && y >= 0 && x < canvas.Width && y < canvas.Height)) return std::nullopt;
  // Renders only the point's pixel and its eight neighbours, one canvas unit to a pixel: x = 10.7
  // starts the patch at 9, so its middle column covers 10 to 11. With adjustAfter the adjustments
  // run on these nine pixels, not on the whole source.
  const PhotoPixels patch = Render(state, {std::floor(x) - 1, std::floor(y) - 1, 3, 3}, 3, 3, 4, true);
  // Row 1, column 1 of a patch three pixels wide.
  const std::uint8_t* centre = patch.Bgra()->data() + (3 + 1) * 4;
  if (centre[3] == 0) return std::nullopt;
  return PhotoColor{centre[2], centre[1], centre[0]};
}

}  // namespace pelmorant
