/*
 * Runs the matting model through a plan bound once to two fixed buffers. Load checks for the model
 * file, loads the runtime and only then constructs the segmenter, whose session needs that
 * runtime. Each Segment call copies the input in, runs the plan and copies the mask out, so two
 * calls at once would overwrite each other's data.
 */
#include "engine/background/OnnxSegmenter.h"

#include <algorithm>

#include "model/background/BackgroundCompositor.h"
#include "model/core/ArgumentError.h"
#include "model/core/FileNotFoundError.h"
#include "model/models/PublishedModels.h"
#include "platform/onnx/OnnxRuntimeFiles.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kSegmenterWidth = BackgroundCompositor::kMaskWidth;
constexpr std::int64_t kSegmenterHeight = BackgroundCompositor::kMaskHeight;
// Up to four threads share the work inside one operator, while the operators themselves run one
// after another.
constexpr int kSegmenterIntraOpThreads = 4;
constexpr int kSegmenterInterOpThreads = 1;

}  // namespace

std::optional<std::string> OnnxSegmenter::Missing(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder of that name, or a path that cannot be examined, counts as missing too; the error
  // code keeps this from throwing.
  if (std::filesystem::is_regular_file(folder / kModelFile, error)) return std::nullopt;
  return "Needs the background model " + std::string(kModelFile) + " in " + folder.string() + " (download it from " +
         std::string(published::kPortraitMattingModel.Url) + ").";
}

std::unique_ptr<OnnxSegmenter> OnnxSegmenter::Load(const std::filesystem::path& folder) {
  if (const std::optional<std::string> missing = Missing(folder)) throw FileNotFoundError(*missing);
  OnnxRuntimeFiles::LoadBeside(folder);
  return std::make_unique<OnnxSegmenter>(folder / kModelFile);
}

OnnxSegmenter::OnnxSegmenter(const std::filesystem::path& model)
    : input_(BackgroundCompositor::kModelInputValues),
      output_(BackgroundCompositor::kMaskValues),
      session_(model, kSegmenterIntraOpThreads, kSegmenterInterOpThreads),
      inputTensor_(input_, {1, 3, kSegmenterHeight, kSegmenterWidth}),
      outputTensor_(output_, {1, 1, kSegmenterHeight, kSegmenterWidth}),
      plan_(session_, session_.InputNames(), {&inputTensor_}, session_.OutputNames(), {&outputTensor_}) {}

void OnnxSegmenter::Segment(std::span<const float> input, std::span<float> mask) {
  // The input must match exactly, while a larger mask is accepted and keeps its values past the
  // first 40,960.
  if (input.size() != input_.size()) {
    throw ArgumentError("The model input must be " + std::to_string(input_.size()) + " floats.", "input");
  }
  if (mask.size() < output_.size()) {
    throw ArgumentError("The mask needs room for " + std::to_string(output_.size()) + " values.", "mask");
  }
  std::copy(input.begin(), input.end(), input_.begin());
  plan_.Run(runOptions_);
  std::copy(output_.begin(), output_.end(), mask.begin());
}

}  // namespace pelmorant
