// The photo AI tools' pixel work on a 4000 x 3000 picture, each beside a memcpy of the picture's
// bytes ("xMemcpy"), and a whole removal job with small stand-in models, whose own run costs
// little, so the job's time is what it adds around a real model's run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "engine/photo/AreaRemover.h"
#include "engine/photo/BackgroundRemover.h"
#include "model/core/ThreadPool.h"
#include "model/photo/AreaMask.h"
#include "model/photo/BackgroundMask.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace {

using pelmorant::AreaMask;
using pelmorant::BackgroundMask;
using pelmorant::bench::Regime;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kAiWidth = 4000, kAiHeight = 3000;
constexpr std::size_t kAiPictureBytes = std::size_t{kAiWidth} * kAiHeight * 4;

// A picture with a different colour in every pixel of a row and column.
const std::shared_ptr<const Bytes>& AiPicture() {
  static const auto picture = [] {
    auto bytes = std::make_shared<Bytes>(kAiPictureBytes);
    for (std::size_t i = 0; i < kAiPictureBytes; i += 4) {
      const std::size_t pixel = i / 4;
      (*bytes)[i] = static_cast<std::uint8_t>(pixel % kAiWidth);
      (*bytes)[i + 1] = static_cast<std::uint8_t>(pixel / kAiWidth);
      (*bytes)[i + 2] = static_cast<std::uint8_t>(pixel * 7);
      (*bytes)[i + 3] = 255;
    }
    return std::shared_ptr<const Bytes>(std::move(bytes));
  }();
  return picture;
}

// A mask painted over 300 x 300 pixels in the middle: its box is 600 x 600.
const std::shared_ptr<const Bytes>& AiMask() {
  static const auto mask = [] {
    auto bytes = std::make_shared<Bytes>(std::size_t{kAiWidth} * kAiHeight);
    for (std::int32_t y = 1350; y < 1650; ++y) std::fill_n(bytes->begin() + y * kAiWidth + 1850, 300, 255);
    return std::shared_ptr<const Bytes>(std::move(bytes));
  }();
  return mask;
}

// The model input of the whole picture: goal 3 x memcpy.
void BM_BackgroundModelInput(benchmark::State& state) {
  std::vector<float> input(BackgroundMask::kInputValues);
  AiPicture();  // made before the timing starts
  pelmorant::bench::RunOverSets(
      state, Regime::Hot, 0, kAiPictureBytes, [] { return 0; },
      [&](int) {
        BackgroundMask::ModelInput(*AiPicture(), kAiWidth, kAiHeight, input);
        benchmark::DoNotOptimize(input.data());
      });
}
BENCHMARK(BM_BackgroundModelInput)->Unit(benchmark::kMillisecond);

// The matte back to one alpha per pixel and applied to a copy (Alpha + ApplyAlpha, in the one pass
// of Cutout): goal 4 x memcpy.
void BM_BackgroundAlphaAndApply(benchmark::State& state) {
  std::vector<float> output(BackgroundMask::kOutputValues);
  AiPicture();
  for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<float>(i % 1024) / 100.0f - 5.0f;
  pelmorant::bench::RunOverSets(
      state, Regime::Hot, 0, kAiPictureBytes, [] { return 0; },
      [&](int) {
        const auto result = BackgroundMask::Cutout(*AiPicture(), kAiWidth, kAiHeight, output);
        benchmark::DoNotOptimize(result->data());
      });
}
BENCHMARK(BM_BackgroundAlphaAndApply)->Unit(benchmark::kMillisecond);

// The area model's input and the write-back of its output for a 600 x 600 box: goal 1.5 x memcpy.
void BM_AreaInputAndWriteBack(benchmark::State& state) {
  std::vector<float> image(AreaMask::kImageValues);
  std::vector<float> maskInput(AreaMask::kMaskValues);
  const pelmorant::AreaBox box = *AreaMask::Box(*AiMask(), kAiWidth, kAiHeight);
  AiPicture();
  pelmorant::bench::RunOverSets(
      state, Regime::Hot, 0, kAiPictureBytes, [] { return 0; },
      [&](int) {
        AreaMask::ModelInput(*AiPicture(), kAiWidth, kAiHeight, *AiMask(), box, image, maskInput);
        const auto result = AreaMask::WriteBack(*AiPicture(), kAiWidth, kAiHeight, *AiMask(), box, image);
        benchmark::DoNotOptimize(result->data());
      });
}
BENCHMARK(BM_AreaInputAndWriteBack)->Unit(benchmark::kMillisecond);

// The stand-in models, made once in a folder of their own.
const std::filesystem::path& AiModels() {
  static pelmorant::testing::TempFolder folder;
  static const bool made = [] {
    pelmorant::OnnxRuntimeFiles::LoadBeside(pelmorant::testing::OnnxRuntimeFolder());
    pelmorant::testing::MakeTestModel("background", folder / "background.onnx");
    pelmorant::testing::MakeTestModel("area", folder / "area.onnx");
    return true;
  }();
  (void)made;
  return folder.Path();
}

// A whole background removal job of the picture (wall time, pool included) around a model run
// that costs little.
void BM_BackgroundJob(benchmark::State& state) {
  pelmorant::ThreadPool pool(1, "Bench AI pool");
  const auto remover =
      pelmorant::SyncWait(pelmorant::BackgroundRemover::LoadAsync(AiModels() / "background.onnx", pool));
  for (auto _ : state) {
    const auto result = pelmorant::SyncWait(remover->RemoveAsync(AiPicture(), kAiWidth, kAiHeight));
    benchmark::DoNotOptimize(result->data());
  }
  pelmorant::bench::ReportRatioToMemcpy(state, kAiPictureBytes, Regime::Hot);
}
BENCHMARK(BM_BackgroundJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole area removal job of the painted 300 x 300 pixels.
void BM_AreaJob(benchmark::State& state) {
  pelmorant::ThreadPool pool(1, "Bench AI pool");
  const auto remover = pelmorant::SyncWait(pelmorant::AreaRemover::LoadAsync(AiModels() / "area.onnx", pool));
  for (auto _ : state) {
    const auto result = pelmorant::SyncWait(remover->RemoveAsync(AiPicture(), kAiWidth, kAiHeight, AiMask()));
    benchmark::DoNotOptimize(result->data());
  }
  pelmorant::bench::ReportRatioToMemcpy(state, kAiPictureBytes, Regime::Hot);
}
BENCHMARK(BM_AreaJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
