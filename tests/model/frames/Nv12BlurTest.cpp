#include "model/frames/Nv12Blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "support/ArgumentErrors.h"
#include "support/TestBytes.h"

namespace pelmorant {
namespace {

using testing::ExpectArgumentError;
using testing::RandomBytes;

// Reflection by bouncing off the ends until the position lies inside.
int Bounce(long long j, int n) {
  if (n == 1) return 0;
  while (j < 0 || j >= n) j = j < 0 ? -j : 2LL * n - 2 - j;
  return int(j);
}

TEST(Nv12BlurTest, MirrorReflectsWithoutRepeatingTheEdge) {
  struct Case {
    int position, count, expected;
  };
  const Case cases[] = {{-1, 5, 1}, {5, 5, 3},  {0, 5, 0}, {4, 5, 4}, {-9, 5, 1}, {13, 5, 3},
                        {0, 1, 0},  {-7, 1, 0}, {7, 1, 0}, {2, 2, 0}, {-1, 2, 1}, {INT_MIN, 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Nv12Blur::Mirror(c.position, c.count), c.expected) << c.position << " in " << c.count;
  }
  for (int n = 1; n < 9; ++n) {
    for (int j = -40; j < 40; ++j) EXPECT_EQ(Nv12Blur::Mirror(j, n), Bounce(j, n)) << j << " in " << n;
  }
}

// One plane blurred the slow way: every box sum taken afresh over the reflected samples.
struct RefPlane {
  std::uint8_t* data;
  int width, height, step, rowBytes;
};

void ReferenceBox(std::vector<int>& line, int r) {
  const std::vector<int> in = line;
  const int n = int(in.size()), d = 2 * r + 1;
  for (int k = 0; k < n; ++k) {
    int sum = 0;
    for (int j = k - r; j <= k + r; ++j) sum += in[Bounce(j, n)];
    line[k] = (sum + d / 2) / d;
  }
}

void ReferenceBlurPlane(const RefPlane& p, int x0, int y0, int x1, int y1, int r) {
  const int wx0 = std::max(0, x0 - 3 * r), wy0 = std::max(0, y0 - 3 * r);
  const int wx1 = std::min(p.width, x1 + 3 * r), wy1 = std::min(p.height, y1 + 3 * r);
  const int w = wx1 - wx0, h = wy1 - wy0;
  std::vector<std::vector<int>> win(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) win[y][x] = p.data[(wy0 + y) * p.rowBytes + (wx0 + x) * p.step];
  for (int pass = 0; pass < 3; ++pass) {
    for (auto& row : win) ReferenceBox(row, r);
    for (int x = 0; x < w; ++x) {
      std::vector<int> column(h);
      for (int y = 0; y < h; ++y) column[y] = win[y][x];
      ReferenceBox(column, r);
      for (int y = 0; y < h; ++y) win[y][x] = column[y];
    }
  }
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p.data[y * p.rowBytes + x * p.step] = std::uint8_t(win[y - wy0][x - wx0]);
}

TEST(Nv12BlurTest, MatchesTheSlowBoxFilterOverTheSnappedRegion) {
  struct Case {
    int width, height;
    PixelRect region;
    int x0, y0, x1, y1;  // the region snapped to even edges and clipped
    int radius;          // luma radius
  };
  const Case cases[] = {
      {64, 48, {3, 5, 10, 7}, 2, 4, 14, 12, 8},
      {64, 48, {0, 0, 64, 48}, 0, 0, 64, 48, 8},
      {64, 48, {-9, 40, 30, 30}, 0, 40, 22, 48, 8},
      {64, 48, {60, -3, 100, 9}, 60, 0, 64, 6, 8},
      {2, 2, {0, 0, 1, 1}, 0, 0, 2, 2, 8},
      {320, 180, {40, 30, 200, 120}, 40, 30, 240, 150, 22},
      {320, 180, {41, 31, 121, 101}, 40, 30, 162, 132, 22},
      {1920, 1080, {100, 100, 2, 2}, 100, 100, 102, 102, 18},
      {1920, 1080, {1917, 1077, 2, 2}, 1916, 1076, 1920, 1080, 18},
  };
  for (const auto& c : cases) {
    const auto original = RandomBytes(std::size_t(c.width) * c.height * 3 / 2, 20);
    auto actual = original, expected = original;
    Nv12Blur::Blur(actual, c.width, c.height, c.region);
    ReferenceBlurPlane({expected.data(), c.width, c.height, 1, c.width}, c.x0, c.y0, c.x1, c.y1, c.radius);
    for (int component = 0; component < 2; ++component) {
      ReferenceBlurPlane({expected.data() + c.width * c.height + component, c.width / 2, c.height / 2, 2, c.width},
                         c.x0 / 2, c.y0 / 2, c.x1 / 2, c.y1 / 2, std::max(1, c.radius / 2));
    }
    EXPECT_EQ(actual, expected) << c.width << "x" << c.height << " " << c.region.ToString();
    EXPECT_NE(actual, original) << c.region.ToString();
  }
}

// The blur as it was first written (an int32 window, a serial running sum along the rows and a
// copy of the window before each column pass): the reference the faster one must equal.
namespace first {

using Nv12Blur::Mirror;

// One plane of samples: `step` bytes from one sample to the next, `rowBytes` from row to row.
struct Plane {
  std::uint8_t* Data;
  int Width;
  int Height;
  int Step;
  std::size_t RowBytes;
};

// A rectangle by its edges, right and bottom exclusive.
struct Edges {
  int X0, Y0, X1, Y1;
};

// The working buffers of the calling thread, grown when a larger window comes.
struct WorkBuffers {
  std::vector<std::int32_t> Window;
  std::vector<std::int32_t> Source;  // the window before a column pass
  std::vector<std::int32_t> Sums;    // one running sum per window column
  std::vector<std::int32_t> Line;    // one row, extended by its reflections on both sides

  static WorkBuffers& OfThisThread() {
    thread_local WorkBuffers buffers;
    return buffers;
  }
};

template <typename T>
T* Grown(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// Rounded division of a box sum by the box size: (sum + size / 2) / size.
struct PlainDivide {
  std::uint32_t Size, Half;
  explicit PlainDivide(int size) : Size(std::uint32_t(size)), Half(std::uint32_t(size) / 2) {}
  std::int32_t operator()(std::int32_t sum) const { return std::int32_t((std::uint32_t(sum) + Half) / Size); }
};

// The same as a multiply and shift, which vectorises. Exact for boxes under 4,096 samples (every
// radius a real frame gives), since (sum + size / 2) x (size - 2^32 mod size) < 256 x size^2 < 2^32.
struct ReciprocalDivide {
  static constexpr int kLargestSize = 4095;
  std::uint32_t Half;
  std::uint64_t Factor;
  explicit ReciprocalDivide(int size)
      : Half(std::uint32_t(size) / 2), Factor((std::uint64_t{1} << 32) / std::uint64_t(size) + 1) {}
  std::int32_t operator()(std::int32_t sum) const {
    return std::int32_t((std::uint64_t(std::uint32_t(sum) + Half) * Factor) >> 32);
  }
};

// Box filter of every window row: output k is the rounded mean of the 2r + 1 samples around k,
// positions beyond the ends reflected.
template <typename Divide>
void FilterRows(std::int32_t* window, int width, int height, int radius, Divide divide, WorkBuffers& buffers) {
  const int size = 2 * radius + 1;
  std::int32_t* line = Grown(buffers.Line, std::size_t(width) + std::size_t(size));
  for (int row = 0; row < height; ++row) {
    std::int32_t* samples = window + std::size_t(width) * row;
    // The line with its reflected margins; only the margins need the reflection.
    for (int j = -radius; j < 0; ++j) line[j + radius] = samples[Mirror(j, width)];
    std::copy(samples, samples + width, line + radius);
    for (int j = width; j <= width + radius; ++j) line[j + radius] = samples[Mirror(j, width)];
    std::int32_t sum = 0;
    for (int j = 0; j < size; ++j) sum += line[j];
    for (int k = 0; k < width; ++k) {
      samples[k] = divide(sum);
      sum += line[k + size] - line[k];
    }
  }
}

// One output row of the column filter from the running column sums, which then move down a row.
template <typename Divide>
void ColumnStep(const std::int32_t* __restrict entering, const std::int32_t* __restrict leaving,
                std::int32_t* __restrict sums, std::int32_t* __restrict out, int width, Divide divide) {
  for (int c = 0; c < width; ++c) {
    out[c] = divide(sums[c]);
    sums[c] += entering[c] - leaving[c];
  }
}

// The same along the window columns, all columns at once so that the rows stream through memory.
template <typename Divide>
void FilterColumns(std::int32_t* window, int width, int height, int radius, Divide divide, WorkBuffers& buffers) {
  const std::size_t count = std::size_t(width) * std::size_t(height);
  std::int32_t* source = Grown(buffers.Source, count);
  std::int32_t* sums = Grown(buffers.Sums, std::size_t(width));
  std::copy(window, window + count, source);
  std::fill(sums, sums + width, 0);
  const auto rowAt = [&](int position) { return source + std::size_t(width) * Mirror(position, height); };
  for (int j = -radius; j <= radius; ++j) {
    const std::int32_t* in = rowAt(j);
    for (int c = 0; c < width; ++c) sums[c] += in[c];
  }
  for (int k = 0; k < height; ++k) {
    ColumnStep(rowAt(k + radius + 1), rowAt(k - radius), sums, window + std::size_t(width) * k, width, divide);
  }
}

// Three passes of the box filter, rows then columns, over the whole window.
template <typename Divide>
void FilterWindow(std::int32_t* window, int width, int height, int radius, Divide divide, WorkBuffers& buffers) {
  for (int pass = 0; pass < 3; ++pass) {
    FilterRows(window, width, height, radius, divide, buffers);
    FilterColumns(window, width, height, radius, divide, buffers);
  }
}

void BlurPlane(const Plane& plane, const Edges& region, int radius) {
  const Edges window{std::max(0, region.X0 - 3 * radius), std::max(0, region.Y0 - 3 * radius),
                     std::min(plane.Width, region.X1 + 3 * radius), std::min(plane.Height, region.Y1 + 3 * radius)};
  const int width = window.X1 - window.X0, height = window.Y1 - window.Y0;
  WorkBuffers& buffers = WorkBuffers::OfThisThread();
  std::int32_t* samples = Grown(buffers.Window, std::size_t(width) * std::size_t(height));
  const auto byteAt = [&](int x, int y) {
    return plane.Data + plane.RowBytes * std::size_t(y) + std::size_t(plane.Step) * std::size_t(x);
  };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = byteAt(window.X0, window.Y0 + y);
    std::int32_t* out = samples + std::size_t(width) * y;
    for (int x = 0; x < width; ++x) out[x] = in[plane.Step * x];
  }
  const int size = 2 * radius + 1;
  if (size <= ReciprocalDivide::kLargestSize) {
    FilterWindow(samples, width, height, radius, ReciprocalDivide(size), buffers);
  } else {
    FilterWindow(samples, width, height, radius, PlainDivide(size), buffers);
  }
  for (int y = region.Y0; y < region.Y1; ++y) {
    const std::int32_t* in = samples + std::size_t(width) * (y - window.Y0) + (region.X0 - window.X0);
    std::uint8_t* out = byteAt(region.X0, y);
    for (int x = 0; x < region.X1 - region.X0; ++x) out[plane.Step * x] = static_cast<std::uint8_t>(in[x]);
  }
}

// An edge rounded down to even (towards minus infinity) and clamped to 0..limit.
int EvenEdge(std::int64_t edge, int limit) {
  const std::int64_t even = edge - (edge & 1);
  return static_cast<int>(std::clamp<std::int64_t>(even, 0, limit));
}

void Blur(std::span<std::uint8_t> nv12, int width, int height, const PixelRect& region) {
  if (region.Width <= 0 || region.Height <= 0) return;
  const Edges edges{EvenEdge(std::max(region.X, 0), width), EvenEdge(std::max(region.Y, 0), height),
                    EvenEdge(std::min<std::int64_t>(width, std::int64_t{region.X} + region.Width + 1), width),
                    EvenEdge(std::min<std::int64_t>(height, std::int64_t{region.Y} + region.Height + 1), height)};
  if (edges.X0 >= edges.X1 || edges.Y0 >= edges.Y1) return;

  int radius = std::max(8, height / 60);
  radius = std::max(radius, std::min(std::min(edges.X1 - edges.X0, edges.Y1 - edges.Y0) / 2, height / 8));
  BlurPlane(Plane{nv12.data(), width, height, 1, std::size_t(width)}, edges, radius);

  const Edges chromaEdges{edges.X0 / 2, edges.Y0 / 2, edges.X1 / 2, edges.Y1 / 2};
  const int chromaRadius = std::max(1, radius / 2);
  std::uint8_t* chroma = nv12.data() + std::size_t(width) * std::size_t(height);
  for (int component = 0; component < 2; ++component) {
    BlurPlane(Plane{chroma + component, width / 2, height / 2, 2, std::size_t(width)}, chromaEdges, chromaRadius);
  }
}

}  // namespace first

// The blur against its first implementation on random frames, in every instruction set the
// processor runs: whole frames, small and clipped regions, frames narrower or shorter than the
// filter, chroma radii of 1, windows a little wider than the vector strips or narrower, bands
// across the whole width (their luma written straight into the frame, the rows around kept),
// windows of whole 64-column blocks and sixteen-row bands only, a last band of a few rows, a box
// wider than its window, the largest box whose sums fit 16 bits (255 samples) and the smallest one
// past it (257), long boxes in a narrow window, and frames of only 0 and 255, whose box sums reach
// both ends of their range.
TEST(Nv12BlurTest, EqualsTheFirstImplementationOnRandomFrames) {
  struct Case {
    int width, height;
    PixelRect region;
    bool extremes = false;
  };
  const Case cases[] = {
      {1920, 1080, {0, 0, 1920, 1080}},
      {1920, 1080, {760, 390, 400, 300}},
      {1920, 1080, {1700, 900, 400, 300}},
      {640, 360, {13, 17, 101, 77}},
      {640, 360, {0, 0, 640, 360}},
      {2, 2, {0, 0, 2, 2}},
      {4, 1000, {0, 10, 4, 900}},
      {1000, 4, {3, 0, 990, 4}},
      {30, 30, {-5, -5, 100, 100}},
      {66, 34, {1, 1, 9, 9}},
      {130, 40, {0, 0, 130, 40}},
      {96, 20, {10, 2, 60, 16}},
      {62, 50, {0, 0, 62, 50}},
      {640, 360, {0, 100, 640, 120}},
      {256, 64, {0, 0, 256, 64}},
      {34, 600, {0, 0, 34, 600}},
      {1920, 1016, {0, 0, 1920, 1016}},
      {1920, 1024, {0, 0, 1920, 1024}},
      {272, 1100, {0, 0, 272, 1100}},
      {1920, 1030, {0, 0, 1920, 1030}},
      {64, 4000, {0, 0, 64, 4000}},
      {1920, 1080, {0, 0, 1920, 1080}, true},
      {1920, 1016, {0, 0, 1920, 1016}, true},
      {640, 360, {0, 0, 640, 360}, true},
      {272, 1100, {0, 0, 272, 1100}, true},
  };
  for (const InstructionSet set : {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
    if (!Runs(set)) continue;
    std::uint32_t seed = 40;
    for (const auto& c : cases) {
      auto original = RandomBytes(std::size_t(c.width) * c.height * 3 / 2, ++seed);
      if (c.extremes) std::ranges::for_each(original, [](auto& b) { b = b < 128 ? 0 : 255; });
      auto actual = original, expected = original, best = original;
      Nv12Blur::Blur(set, actual, c.width, c.height, c.region);
      Nv12Blur::Blur(best, c.width, c.height, c.region);
      first::Blur(expected, c.width, c.height, c.region);
      EXPECT_TRUE(actual == expected) << int(set) << ": " << c.width << "x" << c.height << " " << c.region.ToString()
                                      << (c.extremes ? " extremes" : "");
      EXPECT_TRUE(best == expected) << c.width << "x" << c.height << " " << c.region.ToString();
    }
  }
}

TEST(Nv12BlurTest, EmptyOrOutsideRegionsChangeNothing) {
  const auto original = RandomBytes(64 * 48 * 3 / 2, 21);
  const PixelRect regions[] = {{10, 10, -4, 4}, {10, 10, 4, 0}, {64, 0, 8, 8}, {-20, 0, 19, 8}, {0, 48, 8, 8}};
  for (const auto& region : regions) {
    auto frame = original;
    Nv12Blur::Blur(frame, 64, 48, region);
    EXPECT_EQ(frame, original) << region.ToString();
  }
}

TEST(Nv12BlurTest, RefusesOddSidesAndShortFrames) {
  std::vector<std::uint8_t> frame(64 * 48 * 3 / 2);
  for (const auto& [w, h] : {std::pair{63, 48}, std::pair{64, 47}, std::pair{0, 48}, std::pair{-2, 48}}) {
    ExpectArgumentError(
        [&] {
          Nv12Blur::Blur(frame, w, h, {0, 0, 8, 8});
        },
        "An NV12 frame needs even, positive sides, not " + std::to_string(w) + "x" + std::to_string(h) + ".", "");
  }
  ExpectArgumentError(
      [&] {
        Nv12Blur::Blur(frame, 64, 50, {0, 0, 8, 8});
      },
      "An NV12 64x50 frame is 4800 bytes.", "nv12");
}

}  // namespace
}  // namespace pelmorant
