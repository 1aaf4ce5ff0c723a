/*
 * Times the two conversions that turn a 1920x1080 NV12 frame into a float tensor for a face model.
 * Each benchmark sets up its geometry and one output tensor first, so the measured lambda only
 * converts and allocates no tensor of its own. RunOverSets drives that lambda over frames filled
 * by Pattern.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchUtil.h"
#include "model/faces/Affine2x3.h"
#include "model/faces/PersonaTensor.h"
#include "model/faces/ScrfdInput.h"
#include "model/frames/Nv12View.h"

namespace {

using pelmorant::Nv12View;
using pelmorant::bench::kNv12FrameBytes;

std::vector<std::uint8_t> Pattern(std::size_t bytes, unsigned step) {
  std::vector<std::uint8_t> data(bytes);
  // The sum wraps to a byte. Its second term shifts the ramp by one every 4099 bytes: with step 3,
  // byte 4099 is 12298 mod 256 = 10 instead of 9.
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * step + i / 4099);
  return data;
}

// The face detectors' letterboxed 640x640 input from a whole camera frame.
void BM_ScrfdInputPrepare(benchmark::State& state) {
  pelmorant::ScrfdInput input(1920, 1080, 640, 127.5f, 128);
  std::vector<float> tensor(3 * 640 * 640);
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), kNv12FrameBytes, kNv12FrameBytes,
      [] { return Pattern(kNv12FrameBytes, 3); },
      [&](const std::vector<std::uint8_t>& frame) {
        input.Prepare(Nv12View::FromFrame(frame), tensor);
        benchmark::DoNotOptimize(tensor.data());
      });
}
BENCHMARK(BM_ScrfdInputPrepare)->Apply(pelmorant::bench::HotAndCold);

// A turned face crop sampled straight from NV12 (224 for landmarks, 256 for motion); compared
// with a memcpy of the tensor's bytes.
void BM_PersonaTensorCrop(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const double k = size / 400.0, cos = 0.94 * k, sin = 0.34 * k;
  // Turns by about 20 degrees and scales 400 frame pixels to `size`. The offsets put frame point
  // (960, 500) at the tensor's centre: for 224, x is 0.5264 * 960 + 0.1904 * 500 - 488.544 = 112.
  const pelmorant::Affine2x3 crop{cos,  sin, size / 2.0 - (cos * 960 + sin * 500),
                                  -sin, cos, size / 2.0 - (-sin * 960 + cos * 500)};
  std::vector<float> tensor(3 * static_cast<std::size_t>(size) * size);
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state, 1), kNv12FrameBytes, tensor.size() * sizeof(float),
      [] { return Pattern(kNv12FrameBytes, 5); },
      [&](const std::vector<std::uint8_t>& frame) {
        pelmorant::PersonaTensor::FromNv12Crop(Nv12View::FromFrame(frame), crop, size, tensor);
        benchmark::DoNotOptimize(tensor.data());
      });
}
BENCHMARK(BM_PersonaTensorCrop)->ArgNames({"size", "cold"})->ArgsProduct({{224, 256}, {0, 1}});

}  // namespace
