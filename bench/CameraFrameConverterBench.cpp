/*
 * Measures how long one camera frame takes to become NV12, from packed YUYV and from MJPEG. Each
 * benchmark builds its synthetic picture before timing starts and passes it to a shared runner,
 * which times a single converter over copies of that picture.
 */
#include <benchmark/benchmark.h>

#include "bench/BenchUtil.h"
#include "platform/camera/CameraFrameConverter.h"
#include "tests/platform/camera/TestPictures.h"

namespace {

using pelmorant::CameraFrameConverter;
using pelmorant::CameraPixelFormat;

constexpr int W = CameraFrameConverter::kWidth;
constexpr int H = CameraFrameConverter::kHeight;

// The cast keeps the low 8 bits, so the ramp repeats: x + y = 2040 gives 255, 2048 gives 256,
// stored as 0.
std::uint8_t Gradient(int x, int y) { return std::uint8_t((x + y) / 8); }
std::uint8_t Middle(int, int) { return 128; }

// Each camera frame converted into the converter's one output frame, compared with a memcpy of
// one NV12 frame.
void Run(benchmark::State& state, CameraPixelFormat format, int bytesPerLine, const std::vector<std::uint8_t>& frame) {
  CameraFrameConverter converter(format, W, H, bytesPerLine);
  // The size per set counts input plus output, since a conversion touches both; the lambda returns
  // by value, so each set owns its input bytes.
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), frame.size() + pelmorant::bench::kNv12FrameBytes,
      pelmorant::bench::kNv12FrameBytes, [&] { return frame; },
      [&](const std::vector<std::uint8_t>& set) {
        auto planes = converter.Convert(set);
        benchmark::DoNotOptimize(planes);
      });
}

void BM_CameraYuyvToNv12(benchmark::State& state) {
  // YUYV stores two pixels in four bytes, hence rows of W * 2 bytes; the converter and the picture
  // must agree on this.
  Run(state, CameraPixelFormat::Yuyv, W * 2, pelmorant::test::MakeYuyv(W, H, W * 2, Gradient, Middle, Middle));
}
BENCHMARK(BM_CameraYuyvToNv12)->Apply(pelmorant::bench::HotAndCold)->Unit(benchmark::kMillisecond);

void BM_CameraMjpegToNv12(benchmark::State& state) {
  // Compressed data has no fixed row length, so 0 is passed.
  Run(state, CameraPixelFormat::Mjpeg, 0, pelmorant::test::EncodeMjpeg(W, H, Gradient, Middle, Middle));
}
BENCHMARK(BM_CameraMjpegToNv12)->Apply(pelmorant::bench::HotAndCold)->Unit(benchmark::kMillisecond);

}  // namespace
