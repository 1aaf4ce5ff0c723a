#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "bench/MediaBenchUtil.h"
#include "engine/faces/OnnxFaceSensor.h"
#include "model/faces/DetectorStrides.h"
#include "model/faces/ScrfdInput.h"
#include "model/faces/YuNetDecoder.h"
#include "model/frames/Nv12View.h"
#include "platform/onnx/OnnxRuntime.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "tests/support/TestModels.h"

namespace {

using pelmorant::Nv12View;
namespace onnx = pelmorant::onnx;

// The real detector and a test landmark model in a face models folder, made once per run.
const std::filesystem::path& ModelsFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path models = pelmorant::bench::MediaFolder() / "models";
    pelmorant::testing::MakeFaceModelsFolder(models, "landmarks");
    pelmorant::OnnxRuntimeFiles::LoadBeside(pelmorant::testing::OnnxRuntimeFolder());
    return models;
  }();
  return folder;
}

// The astronaut's portrait in a 1080p frame, as in the face sensor's tests.
const std::vector<std::uint8_t>& FaceFrame() {
  static const std::vector<std::uint8_t> frame =
      pelmorant::testing::AstronautFrame(pelmorant::bench::MediaFolder(), 660, 240, 600);
  return frame;
}

void Check(const onnx::CApi& api, onnx::Status* status) {
  if (status) throw std::runtime_error(api.GetErrorMessage(status));
}

// Detect on a 1080p frame through our layer: input preparation, the run and the decoding.
void BM_FaceSensorDetect(benchmark::State& state) {
  const auto sensor = pelmorant::OnnxFaceSensor::Load(ModelsFolder());
  const Nv12View frame = Nv12View::FromFrame(FaceFrame());
  if (!sensor->Detect(frame)) state.SkipWithError("no face");
  for (auto _ : state) benchmark::DoNotOptimize(sensor->Detect(frame));
}
BENCHMARK(BM_FaceSensorDetect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same Detect on the processor time of the whole process (the runtime's own threads too):
// "core30fps" is the share of one core, in percent, that a Detect of every frame would take.
void BM_FaceSensorDetectProcessorTime(benchmark::State& state) {
  BM_FaceSensorDetect(state);
  state.counters["core30fps"] = pelmorant::bench::PercentOfACoreAt30Fps(state);
}
BENCHMARK(BM_FaceSensorDetectProcessorTime)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same work with the same session options, the runtime driven directly through its C
// functions: the yardstick for what our layer costs.
void BM_FaceDetectDirectCApi(benchmark::State& state) {
  const auto& runtime = pelmorant::OnnxRuntime::Process().Use();
  const onnx::CApi& api = runtime.Api;
  onnx::SessionOptions* options = nullptr;
  Check(api, api.CreateSessionOptions(&options));
  Check(api, api.SetIntraOpThreads(options, 2));
  Check(api, api.SetInterOpThreads(options, 1));
  onnx::Session* session = nullptr;
  Check(api, api.CreateSession(runtime.Env, (ModelsFolder() / pelmorant::OnnxFaceSensor::kDetectorFile).c_str(),
                               options, &session));
  api.ReleaseSessionOptions(options);

  pelmorant::ScrfdInput input(1920, 1080, 640, 0, 1);
  pelmorant::YuNetDecoder decoder(640, 0.6f, 0.3f);
  std::vector<float> inputBuffer(3 * 640 * 640);
  const std::array<std::int64_t, 4> inputShape{1, 3, 640, 640};
  onnx::Value* inputValue = nullptr;
  Check(api, api.CreateTensorWithData(runtime.Cpu, inputBuffer.data(), inputBuffer.size() * sizeof(float),
                                      inputShape.data(), inputShape.size(), onnx::kFloatElements, &inputValue));
  const std::array<std::pair<const char*, std::int64_t>, 4> heads{{{"cls", 1}, {"obj", 1}, {"bbox", 4}, {"kps", 10}}};
  std::vector<std::string> names;
  std::vector<std::vector<float>> buffers;
  std::vector<onnx::Value*> outputs;
  for (const auto& [head, perCell] : heads) {
    for (const std::int32_t stride : pelmorant::DetectorStrides::kAll) {
      const std::int64_t cells = pelmorant::DetectorStrides::Cells(640, stride);
      names.push_back(std::string(head) + "_" + std::to_string(stride));
      buffers.emplace_back(cells * perCell);
      const std::array<std::int64_t, 3> shape{1, cells, perCell};
      onnx::Value* value = nullptr;
      Check(api, api.CreateTensorWithData(runtime.Cpu, buffers.back().data(), buffers.back().size() * sizeof(float),
                                          shape.data(), shape.size(), onnx::kFloatElements, &value));
      outputs.push_back(value);
    }
  }
  std::vector<const char*> outputNames;
  for (const std::string& name : names) outputNames.push_back(name.c_str());
  const char* inputName = "input";
  const onnx::Value* inputs[] = {inputValue};
  onnx::RunOptions* runOptions = nullptr;
  Check(api, api.CreateRunOptions(&runOptions));

  const Nv12View frame = Nv12View::FromFrame(FaceFrame());
  for (auto _ : state) {
    input.Prepare(frame, inputBuffer);
    Check(api, api.Run(session, runOptions, &inputName, inputs, 1, outputNames.data(), outputs.size(), outputs.data()));
    decoder.Candidates().Clear();
    for (std::size_t s = 0; s < 3; ++s) {
      decoder.Collect(pelmorant::DetectorStrides::kAll[s], buffers[s], buffers[3 + s], buffers[6 + s], buffers[9 + s]);
    }
    benchmark::DoNotOptimize(decoder.Candidates().Select(0.6f, 0.3f, input.Scale()).size());
  }

  api.ReleaseRunOptions(runOptions);
  for (onnx::Value* value : outputs) api.ReleaseValue(value);
  api.ReleaseValue(inputValue);
  api.ReleaseSession(session);
}
BENCHMARK(BM_FaceDetectDirectCApi)->Unit(benchmark::kMillisecond)->UseRealTime();

// The landmarks of a tracked face: one pass of the landmark model on a 224x224 crop.
void BM_FaceSensorLandmarksTracking(benchmark::State& state) {
  const auto sensor = pelmorant::OnnxFaceSensor::Load(ModelsFolder());
  const Nv12View frame = Nv12View::FromFrame(FaceFrame());
  std::array<pelmorant::PointF, 203> landmarks;
  if (!sensor->Detect(frame) || !sensor->Landmarks(frame, landmarks)) state.SkipWithError("no face");
  for (auto _ : state) benchmark::DoNotOptimize(sensor->Landmarks(frame, landmarks));
}
BENCHMARK(BM_FaceSensorLandmarksTracking)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
