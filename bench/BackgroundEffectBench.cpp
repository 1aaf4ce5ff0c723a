#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "engine/background/BackgroundEffect.h"
#include "engine/background/OnnxSegmenter.h"
#include "model/core/ThreadPool.h"
#include "model/frames/Nv12View.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "tests/support/TestModels.h"

namespace {

using pelmorant::BackgroundCompositor;
using pelmorant::BackgroundEffect;
using pelmorant::BackgroundMode;
using pelmorant::ISegmenter;
using pelmorant::Nv12View;
using pelmorant::bench::kNv12FrameBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes CameraPattern(unsigned step) {
  Bytes data(kNv12FrameBytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * step + i / 4099);
  return data;
}

// Answers a soft person shape in the middle at once: the effect's own work without a model.
class ShapeSegmenter final : public ISegmenter {
 public:
  void Segment(std::span<const float>, std::span<float> mask) override {
    for (int y = 0; y < BackgroundCompositor::kMaskHeight; ++y) {
      for (int x = 0; x < BackgroundCompositor::kMaskWidth; ++x) {
        const float dx = (x - 128) / 70.0f, dy = (y - 100) / 90.0f;
        mask[std::size_t(y) * BackgroundCompositor::kMaskWidth + x] =
            std::clamp(2 - 2 * (dx * dx + dy * dy), 0.0f, 1.0f);
      }
    }
  }
};

// An effect in blur mode whose segmenter has loaded.
std::shared_ptr<BackgroundEffect> BlurEffect(BackgroundEffect::SegmenterFactory factory) {
  static const auto pool = std::make_shared<pelmorant::ThreadPool>(1, "bench effect");
  auto effect = BackgroundEffect::Create(std::move(factory), [](const std::string&) {}, pool);
  effect->SetMode(BackgroundMode::Blur);
  pelmorant::SyncWait(effect->Loaded(*pool));
  return effect;
}

struct EffectFrames {
  Bytes Frame, Output;
};

// One frame of the effect in blur mode at 1080p without a model: the model input every second
// frame, the mask update, the blur at strength 100, the mask's enlargement and the compose.
void BM_BackgroundEffectFrame(benchmark::State& state) {
  const auto effect = BlurEffect([] { return std::make_unique<ShapeSegmenter>(); });
  pelmorant::bench::RunOverSets(
      state, pelmorant::bench::RegimeOf(state), 2 * kNv12FrameBytes, kNv12FrameBytes,
      [] { return EffectFrames{CameraPattern(13), Bytes(kNv12FrameBytes)}; },
      [&](EffectFrames& set) {
        effect->Process(Nv12View::FromFrame(set.Frame), set.Output);
        benchmark::DoNotOptimize(set.Output.data());
      });
  state.counters["percentOfACoreAt30Fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_BackgroundEffectFrame)->Apply(pelmorant::bench::HotAndCold)->Unit(benchmark::kMillisecond);

// The whole effect with the tiny portrait model run every second frame through ONNX Runtime:
// "percentOfACoreAt30Fps" counts the processor time of every thread, "frameThreadPercent" that
// of the calling (camera) thread, "runtimeThreadsPercent" that of the runtime's own threads
// (which wait spinning for a while after each run), and "modelPercent" what the model's runs
// take when made back to back, at one run every second frame.
void BM_BackgroundEffectTinyModel(benchmark::State& state) {
  const std::filesystem::path folder = pelmorant::bench::MediaFolder() / "ai";
  pelmorant::testing::MakeTestModel("portrait", folder / pelmorant::OnnxSegmenter::kModelFile);
  pelmorant::OnnxRuntimeFiles::LoadBeside(pelmorant::testing::OnnxRuntimeFolder());
  const auto effect = BlurEffect([folder] { return pelmorant::OnnxSegmenter::Load(folder); });
  const Bytes frame = CameraPattern(13);
  Bytes output(kNv12FrameBytes);
  const double start = pelmorant::bench::ProcessCpuSeconds();
  const double threadStart = pelmorant::bench::ThreadSeconds();
  for (auto _ : state) {
    effect->Process(Nv12View::FromFrame(frame), output);
    benchmark::DoNotOptimize(output.data());
  }
  const double threadSeconds = (pelmorant::bench::ThreadSeconds() - threadStart) / double(state.iterations());
  const double seconds = (pelmorant::bench::ProcessCpuSeconds() - start) / double(state.iterations());

  // The model's runs alone, at the rate the effect makes them (every second frame).
  auto segmenter = pelmorant::OnnxSegmenter::Load(folder);
  std::vector<float> input(BackgroundCompositor::kModelInputValues), mask(BackgroundCompositor::kMaskValues);
  const int runs = 200;
  const double modelStart = pelmorant::bench::ProcessCpuSeconds();
  for (int i = 0; i < runs; ++i) segmenter->Segment(input, mask);
  const double modelPerFrame = (pelmorant::bench::ProcessCpuSeconds() - modelStart) / runs / 2;
  state.counters["percentOfACoreAt30Fps"] = seconds * 3000.0;
  state.counters["modelPercent"] = modelPerFrame * 3000.0;
  state.counters["frameThreadPercent"] = threadSeconds * 3000.0;
  state.counters["runtimeThreadsPercent"] = (seconds - threadSeconds) * 3000.0;
}
BENCHMARK(BM_BackgroundEffectTinyModel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
