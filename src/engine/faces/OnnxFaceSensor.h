#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/faces/IFaceSensor.h"
#include "model/faces/ScrfdInput.h"
#include "model/faces/YuNetDecoder.h"
#include "platform/onnx/OnnxSession.h"

namespace pelmorant {

// The face sensor of the "face" add-on: a YuNet face detector on a third of the frame's size and
// a 203-point landmark model on a 224x224 crop around the face, both run by ONNX Runtime on the
// CPU. Every buffer and tensor is made once; a frame allocates nothing of ours.
class OnnxFaceSensor final : public IFaceSensor {
 public:
  // The model files, relative to the face models folder.
  static constexpr const char* kDetectorFile = "face_detection_yunet_2023mar.onnx";
  static constexpr const char* kLandmarkFile = "liveportrait/landmark.onnx";

  // None when both model files are in `folder`, else "Needs the face models: " + the missing
  // names joined by " and " + " in " + folder.
  static std::optional<std::string> Missing(const std::filesystem::path& folder);

  // Throws FileNotFoundError with the Missing text when a model file is missing; else loads the
  // runtime beside the models (OnnxRuntimeFiles) and makes the sensor.
  static std::unique_ptr<OnnxFaceSensor> Load(const std::filesystem::path& folder);

  // Loads both models; the runtime's errors are passed on, and a landmark model without an
  // output of shape [.., 406] is refused. What was made before a failure is released.
  explicit OnnxFaceSensor(const std::filesystem::path& folder);

  std::optional<FaceBox> Detect(const Nv12View& frame) override;
  bool FivePoints(std::span<PointF, 5> destination) override;
  bool Landmarks(const Nv12View& frame, std::span<PointF, CropGeometry::kLandmarkCount> destination) override;

 private:
  static constexpr std::size_t kDetectorOutputs = 12;
  using Landmarks203 = std::array<PointF, CropGeometry::kLandmarkCount>;

  // One landmark pass from `points` (5 or 203) at `scale`; on success the result replaces the
  // kept landmarks.
  bool Pass(const Nv12View& frame, std::span<const PointF> points, double scale);

  // Members in the order they are made: they are released in reverse, also when a later one
  // fails to be made.
  OnnxRunOptions runOptions_;
  ScrfdInput input_;
  YuNetDecoder decoder_;
  std::vector<float> detectorInput_;
  std::array<std::vector<float>, kDetectorOutputs> detectorOutputs_;
  std::vector<float> landmarkInput_;
  std::vector<float> landmarkOutput_;
  OnnxSession detector_;
  OnnxSession landmarker_;
  OnnxTensor detectorInputTensor_;
  std::array<std::unique_ptr<OnnxTensor>, kDetectorOutputs> detectorOutputTensors_;
  OnnxRunPlan detectorPlan_;
  OnnxTensor landmarkInputTensor_;
  OnnxTensor landmarkOutputTensor_;
  OnnxRunPlan landmarkPlan_;

  bool found_ = false;
  FaceBox box_;
  pelmorant::FivePoints five_{};
  bool tracking_ = false;
  Landmarks203 landmarks_{};
  Landmarks203 passResult_{};
};

}  // namespace pelmorant
