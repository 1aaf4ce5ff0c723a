/*
 * Finds the best face on a frame with one ONNX model and its landmarks with another. The
 * constructor ties each buffer to a tensor and the tensors to a run plan, so a pass only fills the
 * input buffer, runs the plan and reads the output buffer. Detect keeps the face's box and five
 * points, and FivePoints and Landmarks answer from them, so Detect comes first on each frame.
 * Landmarks reuses its previous result to place the next crop while that still fits the box. This
 * state is shared without a lock, so calls must not overlap.
 */
#include "engine/faces/OnnxFaceSensor.h"

#include <algorithm>
#include <cmath>

#include "model/core/FileNotFoundError.h"
#include "model/core/InvalidDataError.h"
#include "model/faces/DetectorStrides.h"
#include "model/faces/PersonaTensor.h"
#include "platform/onnx/OnnxRuntimeFiles.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kFrameWidth = 1920;
constexpr std::int32_t kFrameHeight = 1080;
constexpr std::int32_t kDetectorSize = 640;
constexpr float kScoreThreshold = 0.6f;
constexpr float kOverlapThreshold = 0.3f;
constexpr std::int32_t kLandmarkSize = CropGeometry::kLandmarkInputSide;
constexpr std::int64_t kLandmarkOutputs = 2 * CropGeometry::kLandmarkCount;
constexpr int kIntraOpThreads = 2;
constexpr int kInterOpThreads = 1;
constexpr double kFirstPassScale = 3.0;
constexpr double kTrackingScale = 1.5;
constexpr double kCropShift = -0.1;

// The detector's heads with their values per cell, in output order.
struct Head {
  const char* Name;
  std::int64_t PerCell;
};
// Four heads at three strides make the 12 outputs of kDetectorOutputs. Detect picks its buffers by
// this order, so changing it means changing the indexes there.
constexpr std::array<Head, 4> kHeads{{{"cls", 1}, {"obj", 1}, {"bbox", 4}, {"kps", 10}}};

// Output i is head i / 3 at stride i % 3: cls_8, cls_16, cls_32, obj_8, ...
const Head& HeadOf(std::size_t output) { return kHeads[output / DetectorStrides::kAll.size()]; }
// Output 7, for example, is head 7 / 3 = 2 at stride index 7 % 3 = 1, so its name is bbox_16.
std::int32_t StrideOf(std::size_t output) { return DetectorStrides::kAll[output % DetectorStrides::kAll.size()]; }
std::int64_t CellsOf(std::size_t output) { return DetectorStrides::Cells(kDetectorSize, StrideOf(output)); }

template <std::size_t N>
std::array<std::vector<float>, N> DetectorOutputBuffers() {
  std::array<std::vector<float>, N> buffers;
  for (std::size_t i = 0; i < N; ++i) buffers[i].resize(CellsOf(i) * HeadOf(i).PerCell);
  return buffers;
}

template <std::size_t N>
std::vector<std::string> DetectorOutputNames() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < N; ++i) names.push_back(HeadOf(i).Name + ("_" + std::to_string(StrideOf(i))));
  return names;
}

// The tensors lie over the buffers: Detect reads a run's results straight from the vectors. The
// buffers must therefore not be resized or freed while the tensors live.
template <std::size_t N>
std::array<std::unique_ptr<OnnxTensor>, N> DetectorOutputTensors(std::array<std::vector<float>, N>& buffers) {
  std::array<std::unique_ptr<OnnxTensor>, N> tensors;
  for (std::size_t i = 0; i < N; ++i) {
    tensors[i] = std::make_unique<OnnxTensor>(buffers[i], std::vector<std::int64_t>{1, CellsOf(i), HeadOf(i).PerCell});
  }
  return tensors;
}

// The pointers own nothing and hold only as long as the array of tensors does.
template <std::size_t N>
std::vector<const OnnxTensor*> Pointers(const std::array<std::unique_ptr<OnnxTensor>, N>& tensors) {
  std::vector<const OnnxTensor*> pointers;
  for (const auto& tensor : tensors) pointers.push_back(tensor.get());
  return pointers;
}

// The name of the landmark model's output of shape [.., 406].
std::string LandmarkOutputName(const OnnxSession& session, const std::filesystem::path& model) {
  const std::vector<std::string> names = session.OutputNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::int64_t> shape = session.OutputShape(i);
    // The first dimension is left unchecked. When several outputs match, the first one is taken.
    if (shape.size() == 2 && shape[1] == kLandmarkOutputs) return names[i];
  }
  throw InvalidDataError("The landmark model " + model.string() + " has no output of shape [1, 406].");
}

}  // namespace

std::optional<std::string> OnnxFaceSensor::Missing(const std::filesystem::path& folder) {
  std::string missing;
  for (const char* file : {kDetectorFile, kLandmarkFile}) {
    std::error_code error;
    // With the error code, a path that cannot be read counts as missing instead of throwing.
    if (std::filesystem::is_regular_file(folder / file, error)) continue;
    missing += (missing.empty() ? "" : " and ") + std::string(file);
  }
  if (missing.empty()) return std::nullopt;
  return "Needs the face models: " + missing + " in " + folder.string();
}

std::unique_ptr<OnnxFaceSensor> OnnxFaceSensor::Load(const std::filesystem::path& folder) {
  if (const std::optional<std::string> missing = Missing(folder)) throw FileNotFoundError(*missing);
  // The runtime has to be loaded before the constructor, which opens both sessions.
  OnnxRuntimeFiles::LoadBeside(folder);
  return std::make_unique<OnnxFaceSensor>(folder);
}

// Members are made in the order of their declaration in the class, whatever the order written
// here. That order matters: tensors need their buffers, and plans need their session and tensors.
// Moving a declaration in the header can break this without any change in this list.
OnnxFaceSensor::OnnxFaceSensor(const std::filesystem::path& folder)
    : input_(kFrameWidth, kFrameHeight, kDetectorSize, 0.0f, 1.0f),
      decoder_(kDetectorSize, kScoreThreshold, kOverlapThreshold),
      detectorInput_(3 * kDetectorSize * kDetectorSize),
      detectorOutputs_(DetectorOutputBuffers<kDetectorOutputs>()),
      landmarkInput_(3 * kLandmarkSize * kLandmarkSize),
      landmarkOutput_(kLandmarkOutputs),
      detector_(folder / kDetectorFile, kIntraOpThreads, kInterOpThreads),
      landmarker_(folder / kLandmarkFile, kIntraOpThreads, kInterOpThreads),
      detectorInputTensor_(detectorInput_, {1, 3, kDetectorSize, kDetectorSize}),
      detectorOutputTensors_(DetectorOutputTensors(detectorOutputs_)),
      detectorPlan_(detector_, detector_.InputNames(), {&detectorInputTensor_}, DetectorOutputNames<kDetectorOutputs>(),
                    Pointers(detectorOutputTensors_)),
      landmarkInputTensor_(landmarkInput_, {1, 3, kLandmarkSize, kLandmarkSize}),
      landmarkOutputTensor_(landmarkOutput_, {1, kLandmarkOutputs}),
      landmarkPlan_(landmarker_, landmarker_.InputNames(), {&landmarkInputTensor_},
                    {LandmarkOutputName(landmarker_, folder / kLandmarkFile)}, {&landmarkOutputTensor_}) {}

std::optional<FaceBox> OnnxFaceSensor::Detect(const Nv12View& frame) {
  input_.Prepare(frame, detectorInput_);
  detectorPlan_.Run(runOptions_);
  // The decoder lives across frames, so candidates of the previous frame would otherwise compete
  // with the new ones.
  decoder_.Candidates().Clear();
  constexpr std::size_t kStrides = DetectorStrides::kAll.size();
  for (std::size_t s = 0; s < kStrides; ++s) {
    // Gathers one stride from all four heads. For s = 1 these are outputs 1, 4, 7 and 10: cls_16,
    // obj_16, bbox_16 and kps_16.
    decoder_.Collect(DetectorStrides::kAll[s], detectorOutputs_[s], detectorOutputs_[kStrides + s],
                     detectorOutputs_[2 * kStrides + s], detectorOutputs_[3 * kStrides + s]);
  }
  const std::span<const DetectedFace> faces =
      decoder_.Candidates().Select(decoder_.ScoreThreshold(), decoder_.OverlapThreshold(), input_.Scale());
  if (faces.empty()) {
    found_ = false;
    // A lost face ends the track, so the next one found starts from its own five points.
    tracking_ = false;
    box_ = FaceBox{};
    return std::nullopt;
  }
  found_ = true;
  box_ = faces.front().Box;
  five_ = faces.front().Landmarks;
  return box_;
}

bool OnnxFaceSensor::FivePoints(std::span<PointF, 5> destination) {
  if (!found_) return false;
  std::copy(five_.begin(), five_.end(), destination.begin());
  return true;
}

bool OnnxFaceSensor::Landmarks(const Nv12View& frame, std::span<PointF, CropGeometry::kLandmarkCount> destination) {
  if (!found_) return false;
  // The kept landmarks come from an earlier frame, so they place the crop only while they still
  // lie on the box just detected.
  if (tracking_ && CropGeometry::TrackIsOnFace(landmarks_, box_)) {
    // A failed pass is not repeated from the five points on this frame. It ends the track, and the
    // next call starts afresh.
    tracking_ = Pass(frame, landmarks_, kTrackingScale);
  } else {
    // The wide crop around the five points gives rough landmarks, and the closer crop around those
    // refines them. The second pass reads what the first one wrote to landmarks_, so it runs only
    // when the first succeeded.
    tracking_ = Pass(frame, five_, kFirstPassScale) && Pass(frame, landmarks_, kTrackingScale);
  }
  if (tracking_) std::copy(landmarks_.begin(), landmarks_.end(), destination.begin());
  return tracking_;
}

bool OnnxFaceSensor::Pass(const Nv12View& frame, std::span<const PointF> points, double scale) {
  Affine2x3 crop;
  if (!CropGeometry::TryCropMatrix(points, kLandmarkSize, scale, kCropShift, true, crop)) return false;
  PersonaTensor::FromNv12Crop(frame, crop, kLandmarkSize, landmarkInput_);
  landmarkPlan_.Run(runOptions_);
  // Goes to a separate array because `points` may be landmarks_ itself, and a bad result must not
  // spoil the kept ones.
  CropGeometry::LandmarksFromModel(landmarkOutput_, crop, passResult_);
  const bool finite = std::all_of(passResult_.begin(), passResult_.end(),
                                  [](PointF p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
  // A NaN or infinity kept here would be used to place the next crop.
  if (finite) landmarks_ = passResult_;
  return finite;
}

}  // namespace pelmorant
