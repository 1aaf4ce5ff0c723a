// The photo AI tools' pixel work on a 4000 x 3000 picture, each beside a memcpy of the picture's
// bytes ("xMemcpy"), a whole removal job with small stand-in models, whose own run costs little,
// so the job's time is what it adds around a real model's run, and the photo editor's run of the
// background tool beside that job.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "BenchUtil.h"
#include "PhotoViewModelBench.h"
#include "engine/photo/AreaRemover.h"
#include "engine/photo/BackgroundRemover.h"
#include "engine/photo/PhotoAiService.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "model/photo/AreaMask.h"
#include "model/photo/BackgroundMask.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/EmptyClipboard.h"
#include "support/Files.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"
#include "viewmodels/photo/PhotoViewModel.h"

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

namespace {

// The photo AI service over the stand-in background model, already present, that keeps the
// remover it loads so that the benchmark can run that same remover bare.
class KeptRemoverAi final : public pelmorant::IPhotoAi {
 public:
  explicit KeptRemoverAi(pelmorant::IExecutor& pool)
      : model_(AiModels() / "background.onnx"),
        service_([] { return pelmorant::testing::OnnxRuntimeFolder(); }, pool, Present(model_), Present(model_)) {}

  std::int64_t DownloadSize(pelmorant::PhotoAiTool tool) override { return service_.DownloadSize(tool); }
  pelmorant::Task<pelmorant::Result<std::filesystem::path>> DownloadAsync(
      pelmorant::PhotoAiTool tool, std::function<void(double)> progress) override {
    return service_.DownloadAsync(tool, std::move(progress));
  }
  pelmorant::Task<std::unique_ptr<pelmorant::IPhotoRemover>> LoadAsync(pelmorant::PhotoAiTool tool,
                                                                       std::filesystem::path model) override {
    pelmorant::Task<std::unique_ptr<pelmorant::IPhotoRemover>> loading = service_.LoadAsync(tool, std::move(model));
    kept_ = co_await std::move(loading);
    co_return std::make_unique<Shared>(kept_);
  }
  pelmorant::IPhotoRemover& Kept() const { return *kept_; }

 private:
  class Shared final : public pelmorant::IPhotoRemover {
   public:
    explicit Shared(std::shared_ptr<pelmorant::IPhotoRemover> inner) : inner_(std::move(inner)) {}
    pelmorant::Task<std::shared_ptr<const Bytes>> RemoveAsync(const pelmorant::PhotoPixels& picture,
                                                              std::shared_ptr<const Bytes> mask) override {
      return inner_->RemoveAsync(picture, std::move(mask));
    }
    void Dispose() override { inner_->Dispose(); }

   private:
    std::shared_ptr<pelmorant::IPhotoRemover> inner_;
  };

  static pelmorant::ModelFile Present(const std::filesystem::path& file) {
    const std::string bytes = pelmorant::testing::ReadText(file);
    return pelmorant::ModelFile{"the stand-in model", "http://127.0.0.1:9/unused",
                                pelmorant::testing::Sha256Text(bytes), static_cast<std::int64_t>(bytes.size()), file};
  }

  std::filesystem::path model_;
  pelmorant::PhotoAiService service_;
  std::shared_ptr<pelmorant::IPhotoRemover> kept_;
};

// The median of `values`.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The photo editor's background removal of the 4000 x 3000 picture (RunAiAsync to its end: its
// checks, the present model's check, the removal and the undo step; the size estimate it starts is
// served after the timing) beside the bare removal of the same remover on the same pixels, in the
// same run, taking turns at going first: "ms" is the editor's median, "bareMs" the bare removal's,
// "xBare" their ratio (goal 1.1). On a loaded machine the removal itself swings by tens of
// milliseconds from one run to the next, so medians stand for each side, and "xBareMean", the
// ratio of the means, shows how far single slow runs move it.
void BM_PhotoRunAi(benchmark::State& state) {
  using pelmorant::bench::RunOnUi;
  using pelmorant::bench::SettlePhoto;
  pelmorant::testing::TempFolder folder;
  const std::filesystem::path source = folder / "picture.png";
  {
    const auto png = pelmorant::PhotoCodec::Encode(pelmorant::PhotoPixels(AiPicture(), kAiWidth, kAiHeight),
                                                   pelmorant::PhotoFormat::Png, 100);
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  auto ui = std::make_shared<pelmorant::ManualDispatcher>();
  auto pool = std::make_shared<pelmorant::ThreadPool>(2, "photo AI bench");
  pelmorant::testing::EmptyClipboard clipboard;
  auto imaging = std::make_shared<pelmorant::PhotoImagingService>(*pool, *ui, clipboard);
  auto ai = std::make_shared<KeptRemoverAi>(*pool);
  auto photo = pelmorant::PhotoViewModel::Create(
      imaging, [] { return std::nullopt; }, std::make_shared<pelmorant::SystemTimeProvider>(), ui, pool);
  photo->SetPhotoAi(ai);
  photo->OpenFileAsync(source);
  SettlePhoto(*ui, photo);
  const auto run = [&] {
    RunOnUi(*ui, [](std::shared_ptr<pelmorant::PhotoViewModel> vm) -> pelmorant::Task<bool> {
      co_await vm->RunAiAsync(pelmorant::PhotoAiTool::RemoveBackground);
      co_return true;
    }(photo));
    if (photo->AiError()) throw std::runtime_error(*photo->AiError());
  };
  run();  // loads the model
  photo->Undo();
  SettlePhoto(*ui, photo);

  std::vector<double> ours, bare;
  const auto timed = [](const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return pelmorant::bench::SecondsSince(start);
  };
  for (auto _ : state) {
    const pelmorant::PhotoPixels pixels = photo->Committed()->Pixels;
    const auto runBare = [&] {
      bare.push_back(timed([&] {
        const auto result = pelmorant::SyncWait(ai->Kept().RemoveAsync(pixels, nullptr));
        benchmark::DoNotOptimize(result->data());
      }));
    };
    const bool bareFirst = ours.size() % 2 == 1;
    if (bareFirst) runBare();
    ours.push_back(timed(run));
    state.SetIterationTime(ours.back());
    photo->Undo();
    SettlePhoto(*ui, photo);
    if (!bareFirst) runBare();
  }
  const auto sum = [](const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); };
  state.counters["ms"] = Median(ours) * 1e3;
  state.counters["bareMs"] = Median(bare) * 1e3;
  state.counters["xBare"] = Median(ours) / Median(bare);
  state.counters["xBareMean"] = sum(ours) / sum(bare);
}
BENCHMARK(BM_PhotoRunAi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
