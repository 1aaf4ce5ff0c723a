/*
 * Gives a picture a transparent background with an ONNX model. RemoveAsync hands RunAsync a job
 * that shares ownership of the picture; the job turns it into a float input, runs the session and
 * lets BackgroundMask combine the output with the original bytes. Width and height must describe
 * those bytes, as they travel beside them unchecked here.
 */
#include "engine/photo/BackgroundRemover.h"

#include "model/core/InvalidDataError.h"
#include "model/photo/BackgroundMask.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kBackgroundSide = BackgroundMask::kSide;

std::shared_ptr<const BackgroundRemover::Bytes> RemoveBackground(OnnxSession& session,
                                                                 const BackgroundRemover::Bytes& picture,
                                                                 std::int32_t width, std::int32_t height) {
  std::vector<float> input(BackgroundMask::kInputValues);
  BackgroundMask::ModelInput(picture, width, height, input);
  const std::vector<std::string> inputNames = session.InputNames();
  const std::vector<std::string> outputNames = session.OutputNames();
  // front() on an empty list is undefined, so a model that lacks either name is refused before the
  // run.
  if (inputNames.empty() || outputNames.empty()) {
    throw InvalidDataError("The background removal model has no input or no output.");
  }
  std::vector<float> output(BackgroundMask::kOutputValues);
  {
    const OnnxTensor inputTensor(input, {1, 3, kBackgroundSide, kBackgroundSide});
    // One output channel against the input's three: a single value per model pixel, read from
    // `output` by Cutout after the run.
    const OnnxTensor outputTensor(output, {1, 1, kBackgroundSide, kBackgroundSide});
    OnnxRunPlan(session, {inputNames.front()}, {&inputTensor}, {outputNames.front()}, {&outputTensor})
        .Run(OnnxRunOptions());
  }
  return BackgroundMask::Cutout(picture, width, height, output);
}

}  // namespace

Task<std::unique_ptr<BackgroundRemover>> BackgroundRemover::LoadAsync(std::filesystem::path model, IExecutor& pool) {
  return LoadKindAsync<BackgroundRemover>(std::move(model), "background removal", pool);
}

Task<std::shared_ptr<const BackgroundRemover::Bytes>> BackgroundRemover::RemoveAsync(
    std::shared_ptr<const Bytes> picture, std::int32_t width, std::int32_t height) {
  return RunAsync<std::shared_ptr<const Bytes>>([picture = std::move(picture), width, height](OnnxSession& session) {
    return RemoveBackground(session, *picture, width, height);
  });
}

}  // namespace pelmorant
