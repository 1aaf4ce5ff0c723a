#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/background/ISegmenter.h"
#include "platform/onnx/OnnxSession.h"

namespace pelmorant {

// The portrait matting model of the "ai" add-on on ONNX Runtime (CPU): input [1, 3, 160, 256],
// output [1, 1, 160, 256]. Its buffers and tensors are made once; a run allocates nothing of ours.
class OnnxSegmenter final : public ISegmenter {
 public:
  static constexpr const char* kModelFile = "modnet.onnx";

  // None when folder/modnet.onnx exists, else "Needs the background model modnet.onnx in " +
  // folder + " (download it from " + the model's address + ").".
  static std::optional<std::string> Missing(const std::filesystem::path& folder);

  // Throws FileNotFoundError with the Missing text when the model is missing; else loads the
  // runtime beside the model (OnnxRuntimeFiles) and makes the segmenter. The runtime's errors
  // are passed on.
  static std::unique_ptr<OnnxSegmenter> Load(const std::filesystem::path& folder);

  explicit OnnxSegmenter(const std::filesystem::path& model);

  // Copies the input into the model's buffer, runs the model and copies its 40,960 outputs.
  void Segment(std::span<const float> input, std::span<float> mask) override;

 private:
  // Members in the order they are made, released in reverse, also when a later one fails.
  OnnxRunOptions runOptions_;
  std::vector<float> input_;
  std::vector<float> output_;
  OnnxSession session_;
  OnnxTensor inputTensor_;
  OnnxTensor outputTensor_;
  OnnxRunPlan plan_;
};

}  // namespace pelmorant
