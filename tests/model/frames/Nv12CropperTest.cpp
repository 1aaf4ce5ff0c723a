/*
 * Compares the cropper's output with a slow bilinear reference, then checks it on inputs whose
 * result can be told by hand and on arguments that must be refused. PlanarFrame supplies random
 * planes with separate strides; TapAt picks two source samples and a weight for an output
 * position, Lerp blends them, and ReferencePlane applies both to one plane. Results are compared
 * as packed frames: 1080 luma rows of 1920 bytes, then 540 rows of interleaved chroma from byte
 * 2,073,600.
 */
#include "model/frames/Nv12Cropper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/frames/Nv12Frame.h"
#include "support/ArgumentErrors.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::RandomBytes;

// A frame stored as two planes at their own strides, as a camera hands it over.
struct PlanarFrame {
  int lumaStride, chromaStride;
  std::vector<std::uint8_t> luma, chroma;

  // The chroma is drawn from the next seed, so the two planes do not come from the same one.
  PlanarFrame(int lumaStride_, int chromaStride_, std::uint32_t seed)
      : lumaStride(lumaStride_),
        chromaStride(chromaStride_),
        luma(RandomBytes(Nv12PlaneBytes(lumaStride_, 1080), seed)),
        chroma(RandomBytes(Nv12PlaneBytes(chromaStride_, 540), seed + 1)) {}

  // Drops the bytes between the 1920th byte of a row and the next stride, and sets the chroma rows
  // directly after the luma.
  std::vector<std::uint8_t> Packed() const {
    std::vector<std::uint8_t> frame(kNv12FrameBytes);
    for (int r = 0; r < 1080; ++r) std::copy_n(&luma[std::size_t(r) * lumaStride], 1920, &frame[1920 * r]);
    for (int r = 0; r < 540; ++r)
      std::copy_n(&chroma[std::size_t(r) * chromaStride], 1920, &frame[2'073'600 + 1920 * r]);
    return frame;
  }
};

// Two neighbouring source indices and the share of the second in 256ths. The weight runs from 0 to
// 256 inclusive, because rounding can lift 255.6 to 256.
struct Tap {
  int first, second, weight;
};

// Maps the centre of output sample i back into the source and clamps it there. With 2 samples
// scaled to 1920, i = 0 gives -0.499, clamped to 0; i = 960 gives 0.5005, so first is 0 and the
// weight 128; i = 1919 gives 1.499, clamped to 1.
Tap TapAt(int i, int sourceLength, int destinationLength) {
  double s = double(sourceLength) / double(destinationLength) * (i + 0.5) - 0.5;
  s = std::min(std::max(s, 0.0), double(sourceLength - 1));
  const int first = int(std::floor(s));
  const double w = (s - first) * 256;
  int weight = int(std::floor(w));
  // Rounds to nearest with ties to even: 2.5 becomes 2 and 3.5 becomes 4.
  if (w - weight > 0.5 || (w - weight == 0.5 && weight % 2 == 1)) ++weight;
  // At the last source sample there is no right neighbour, so second repeats first and the read
  // stays inside the crop.
  return {first, std::min(sourceLength - 1, first + 1), weight};
}

// The weights sum to 256, and the 128 makes the shift round to nearest: 0 and 255 at weight 128
// give 32768 >> 8 = 128. Byte inputs therefore give a result that fits a byte.
int Lerp(int a, int b, int w) { return ((256 - w) * a + w * b + 128) >> 8; }

// Bilinear scaling of one plane, written per output sample: horizontal interpolation of the
// two source rows (each rounded to a byte), then vertical interpolation of those.
void ReferencePlane(const std::uint8_t* plane, int stride, int left, int top, int width, int height, int sampleBytes,
                    int outWidth, int outHeight, std::uint8_t* out) {
  for (int i = 0; i < outHeight; ++i) {
    const Tap row = TapAt(i, height, outHeight);
    for (int j = 0; j < outWidth; ++j) {
      const Tap col = TapAt(j, width, outWidth);
      for (int b = 0; b < sampleBytes; ++b) {
        // The stride counts bytes while left, width and c count samples, so columns are multiplied
        // by sampleBytes: 1 for luma, 2 for a U, V pair. The offset b keeps U and V from being
        // blended with each other.
        const auto at = [&](int r, int c) { return int(plane[(top + r) * stride + (left + c) * sampleBytes + b]); };
        const int upper = Lerp(at(row.first, col.first), at(row.first, col.second), col.weight);
        const int lower = Lerp(at(row.second, col.first), at(row.second, col.second), col.weight);
        out[i * 1920 + j * sampleBytes + b] = std::uint8_t(Lerp(upper, lower, row.weight));
      }
    }
  }
}

TEST(Nv12CropperTest, ScalesCropsLikeTheBilinearReference) {
  struct Case {
    int lumaStride, chromaStride;
    PixelRect crop;
  };
  // The crops cover enlarging by a whole and by a broken factor, strides wider than a row, and the
  // last 2x2 pixels of the frame.
  const Case cases[] = {
      {1920, 1920, {100, 50, 960, 540}},
      {1921, 2051, {2, 4, 1916, 1074}},
      {2051, 1921, {0, 0, 1280, 720}},
      {1920, 1920, {1918, 1078, 2, 2}},
      {1920, 1920, {640, 360, 1280, 720}},
      {1920, 2000, {600, 300, 1320, 780}},
      {1920, 1920, {2, 0, 1918, 1080}},
      {1920, 1920, {0, 2, 1920, 1078}},
      {1920, 1920, {1000, 500, 920, 580}},
      // One cropper serves every case: the same size moved, then the same height at another width.
      {1920, 1920, {0, 200, 920, 580}},
      {1920, 1920, {998, 0, 920, 580}},
      {1920, 1920, {998, 0, 922, 580}},
      {2051, 1921, {0, 0, 1920, 1080}},
      {1920, 1920, {998, 0, 922, 580}},
  };
  // Declared outside the loop on purpose: anything the cropper keeps from one crop must not spoil
  // the next.
  Nv12Cropper cropper;
  for (const auto& c : cases) {
    const PlanarFrame source(c.lumaStride, c.chromaStride, 30);
    std::vector<std::uint8_t> actual(kNv12FrameBytes), expected(kNv12FrameBytes);
    cropper.Scale(source.luma, c.lumaStride, source.chroma, c.chromaStride, c.crop, actual);
    ReferencePlane(source.luma.data(), c.lumaStride, c.crop.X, c.crop.Y, c.crop.Width, c.crop.Height, 1, 1920, 1080,
                   expected.data());
    // Chroma is halved both ways, so the crop is halved too: {100, 50, 960, 540} reads 480 x 270
    // pairs from pair 50 of row 25.
    ReferencePlane(source.chroma.data(), c.chromaStride, c.crop.X / 2, c.crop.Y / 2, c.crop.Width / 2,
                   c.crop.Height / 2, 2, 960, 540, expected.data() + 2'073'600);
    EXPECT_EQ(actual, expected) << c.crop.ToString() << " strides " << c.lumaStride << "/" << c.chromaStride;
  }
}

// At scale 1 the source position is i + 0.5 - 0.5 = i with weight 0, so bytes must pass through
// untouched while the stride gaps disappear.
TEST(Nv12CropperTest, TheWholeFrameComesBackUnchanged) {
  const PlanarFrame source(2051, 1921, 31);
  std::vector<std::uint8_t> out(kNv12FrameBytes);
  Nv12Cropper().Scale(source.luma, 2051, source.chroma, 1921, {0, 0, 1920, 1080}, out);
  EXPECT_EQ(out, source.Packed());
}

TEST(Nv12CropperTest, TwoByTwoPixelsBlowUpSmoothly) {
  PlanarFrame source(1920, 1920, 32);
  // Indices 1920 and 1921 are the start of the second row, so the crop is a checkerboard of 0 and
  // 255.
  source.luma[0] = 0, source.luma[1] = 255, source.luma[1920] = 255, source.luma[1921] = 0;
  std::vector<std::uint8_t> out(kNv12FrameBytes);
  Nv12Cropper().Scale(source.luma, 1920, source.chroma, 1920, {0, 0, 2, 2}, out);
  // The corners keep the four pixels; along the top row the values climb one small step at a time.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1919], 255);
  EXPECT_EQ(out[1079 * 1920], 255);
  EXPECT_EQ(out[1079 * 1920 + 1919], 0);
  // The weight grows by 256 / 960, about 0.27, per column, so a climb of more than 1 between
  // neighbours would mean a coarser weight or a wrong tap.
  for (int j = 1; j < 1920; ++j) {
    ASSERT_GE(out[j], out[j - 1]) << j;
    ASSERT_LE(out[j] - out[j - 1], 1) << j;
  }
  // The single chroma pair fills the whole chroma plane.
  for (int i = 0; i < 540; ++i) {
    // A 2x2 crop holds one chroma pair, so both taps clamp to it in each direction.
    for (int j = 0; j < 960; ++j) {
      ASSERT_EQ(out[2'073'600 + 1920 * i + 2 * j], source.chroma[0]);
      ASSERT_EQ(out[2'073'600 + 1920 * i + 2 * j + 1], source.chroma[1]);
    }
  }
}

TEST(Nv12CropperTest, RefusesBadCropsNamingTheCrop) {
  const PlanarFrame source(1920, 1920, 33);
  std::vector<std::uint8_t> out(kNv12FrameBytes);
  Nv12Cropper cropper;
  // The first four have an odd field, the next two an empty or negative size, the rest leave the
  // frame. In the last, X + Width is 2147483648, one more than a 32-bit int holds, so the bounds
  // check must not wrap.
  const PixelRect crops[] = {{1, 0, 2, 2},    {0, 3, 2, 2},    {0, 0, 3, 2},    {0, 0, 2, 5},
                             {0, 0, 0, 2},    {0, 0, 2, -2},   {-2, 0, 2, 2},   {0, -2, 2, 2},
                             {1920, 0, 2, 2}, {2, 0, 1920, 2}, {0, 2, 2, 1080}, {2147483646, 0, 2, 2}};
  for (const auto& crop : crops) {
    try {
      cropper.Scale(source.luma, 1920, source.chroma, 1920, crop, out);
      // Reached when Scale accepts the crop; without it a missing exception would pass unnoticed.
      ADD_FAILURE() << crop.ToString();
    } catch (const ArgumentOutOfRangeError& error) {
      EXPECT_EQ(error.Message(), "The crop must be even and inside the frame.");
      EXPECT_EQ(error.Parameter(), "crop");
      EXPECT_EQ(error.ActualValue(), crop.ToString());
    }
  }
}

TEST(Nv12CropperTest, RefusesShortBuffersAndNarrowStrides) {
  const PlanarFrame source(1920, 1920, 34);
  std::vector<std::uint8_t> out(kNv12FrameBytes), shortOut(kNv12FrameBytes - 1);
  Nv12Cropper cropper;
  // A valid crop, so the refusals below come from the buffers and strides.
  const PixelRect crop{0, 0, 960, 540};
  ExpectArgumentError([&] { cropper.Scale(source.luma, 1920, source.chroma, 1920, crop, shortOut); },
                      "The destination is smaller than a frame.", "destination");
  // One byte short at stride 1920. The crop covers just the upper left quarter, yet the whole
  // plane has to be there.
  const std::vector<std::uint8_t> shortLuma(1920 * 1080 - 1), shortChroma(1920 * 540 - 1);
  ExpectArgumentError([&] { cropper.Scale(shortLuma, 1920, source.chroma, 1920, crop, out); },
                      "The source is smaller than a frame.", "");
  ExpectArgumentError([&] { cropper.Scale(source.luma, 1920, shortChroma, 1920, crop, out); },
                      "The source is smaller than a frame.", "");
  // The buffer is long enough for this stride; it is refused because a row needs 1920 bytes.
  ExpectArgumentError([&] { cropper.Scale(source.luma, 1919, source.chroma, 1920, crop, out); },
                      "The source is smaller than a frame.", "");
  ExpectArgumentError([&] { cropper.Scale(source.luma, 1920, source.chroma, 1919, crop, out); },
                      "The source is smaller than a frame.", "");
}

}  // namespace
}  // namespace pelmorant
